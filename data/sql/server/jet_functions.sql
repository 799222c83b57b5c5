-- The functions of the Access (Jet) dialect on a PostgreSQL server, with the
-- meaning the embedded files give them. Statements reach the server with
-- every call f( written jet_f( (several names clash with PostgreSQL's own).
-- Dates are stored as "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss" texts, as in the
-- embedded files; older forms ("yyyy-m-d", "yyyy/m/d", with a time) are read.

CREATE OR REPLACE FUNCTION jet_datetime(value text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  parts text[];
BEGIN
  IF value IS NULL THEN
    RETURN NULL;
  END IF;
  parts := regexp_match(btrim(value),
    '^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[ T](\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$');
  IF parts IS NULL THEN
    RETURN NULL;
  END IF;
  RETURN make_timestamp(parts[1]::int, parts[2]::int, parts[3]::int,
                        coalesce(parts[4], '0')::int, coalesce(parts[5], '0')::int,
                        coalesce(parts[6], '0')::double precision);
EXCEPTION WHEN others THEN
  RETURN NULL; -- a date that does not exist (2025-02-30) reads as none
END $$;

CREATE OR REPLACE FUNCTION jet_iif(condition boolean, if_true anycompatible, if_false anycompatible)
RETURNS anycompatible LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN coalesce(condition, false) THEN if_true ELSE if_false END $$;
CREATE OR REPLACE FUNCTION jet_iif(condition double precision, if_true anycompatible, if_false anycompatible)
RETURNS anycompatible LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN coalesce(condition, 0) <> 0 THEN if_true ELSE if_false END $$;

CREATE OR REPLACE FUNCTION jet_len(value text) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT char_length(value)::bigint $$;
CREATE OR REPLACE FUNCTION jet_left(value text, count bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT left(value, greatest(count, 0)::int) $$;
CREATE OR REPLACE FUNCTION jet_right(value text, count bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT right(value, greatest(count, 0)::int) $$;
CREATE OR REPLACE FUNCTION jet_mid(value text, start bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT substr(value, greatest(start, 1)::int) $$;
CREATE OR REPLACE FUNCTION jet_mid(value text, start bigint, count bigint) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT substr(value, greatest(start, 1)::int, greatest(count, 0)::int) $$;
-- InStr(start, text, part): 1-based position, 0 when absent; letters compare without case.
CREATE OR REPLACE FUNCTION jet_instr(start bigint, value text, part text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN value IS NULL OR part IS NULL THEN NULL
              WHEN strpos(lower(substr(value, greatest(start, 1)::int)), lower(part)) = 0 THEN 0
              ELSE strpos(lower(substr(value, greatest(start, 1)::int)), lower(part)) + greatest(start, 1) - 1
         END::bigint $$;
CREATE OR REPLACE FUNCTION jet_ucase(value text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT upper(value) $$;
CREATE OR REPLACE FUNCTION jet_lcase(value text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT lower(value) $$;

-- The workstation's clock is not the server's: statements that need the
-- moment of the workstation bind it; these give the server's local time.
CREATE OR REPLACE FUNCTION jet_now() RETURNS text LANGUAGE sql STABLE AS
$$ SELECT to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS') $$;
CREATE OR REPLACE FUNCTION jet_date() RETURNS text LANGUAGE sql STABLE AS
$$ SELECT to_char(localtimestamp, 'YYYY-MM-DD') $$;

CREATE OR REPLACE FUNCTION jet_year(value text) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT extract(year FROM jet_datetime(value))::bigint $$;
CREATE OR REPLACE FUNCTION jet_month(value text) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT extract(month FROM jet_datetime(value))::bigint $$;
CREATE OR REPLACE FUNCTION jet_day(value text) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT extract(day FROM jet_datetime(value))::bigint $$;

-- DateDiff counts the interval boundaries crossed between the two moments;
-- weeks ("ww") start on Sunday.
CREATE OR REPLACE FUNCTION jet_datediff(unit text, first_moment text, second_moment text) RETURNS bigint
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  a timestamp := jet_datetime(first_moment);
  b timestamp := jet_datetime(second_moment);
BEGIN
  IF a IS NULL OR b IS NULL THEN
    RETURN NULL;
  END IF;
  CASE lower(unit)
    WHEN 'yyyy' THEN RETURN extract(year FROM b) - extract(year FROM a);
    WHEN 'q' THEN RETURN (extract(year FROM b) - extract(year FROM a)) * 4
                         + (extract(quarter FROM b) - extract(quarter FROM a));
    WHEN 'm' THEN RETURN (extract(year FROM b) - extract(year FROM a)) * 12
                         + (extract(month FROM b) - extract(month FROM a));
    WHEN 'd', 'y' THEN RETURN b::date - a::date;
    WHEN 'ww' THEN RETURN ((b::date - extract(dow FROM b)::int) - (a::date - extract(dow FROM a)::int)) / 7;
    WHEN 'w' THEN RETURN trunc((b::date - a::date) / 7.0);
    WHEN 'h' THEN RETURN extract(epoch FROM date_trunc('hour', b) - date_trunc('hour', a))::bigint / 3600;
    WHEN 'n' THEN RETURN extract(epoch FROM date_trunc('minute', b) - date_trunc('minute', a))::bigint / 60;
    WHEN 's' THEN RETURN extract(epoch FROM b - a)::bigint;
    ELSE RAISE EXCEPTION 'datediff: unknown interval';
  END CASE;
END $$;

CREATE OR REPLACE FUNCTION jet_isodate(value text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN jet_datetime(value) IS NULL THEN value
              WHEN strpos(value, ':') > 0 THEN to_char(jet_datetime(value), 'YYYY-MM-DD HH24:MI:SS')
              ELSE to_char(jet_datetime(value), 'YYYY-MM-DD') END $$;

CREATE OR REPLACE FUNCTION jet_dateadd(unit text, amount bigint, moment text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  a timestamp := jet_datetime(moment);
  r timestamp;
BEGIN
  IF a IS NULL THEN
    RETURN NULL;
  END IF;
  CASE lower(unit)
    WHEN 'yyyy' THEN r := a + make_interval(years => amount::int);
    WHEN 'q' THEN r := a + make_interval(months => 3 * amount::int);
    WHEN 'm' THEN r := a + make_interval(months => amount::int);
    WHEN 'd', 'y', 'w' THEN r := a + make_interval(days => amount::int);
    WHEN 'ww' THEN r := a + make_interval(days => 7 * amount::int);
    WHEN 'h' THEN r := a + make_interval(hours => amount::int);
    WHEN 'n' THEN r := a + make_interval(mins => amount::int);
    WHEN 's' THEN r := a + make_interval(secs => amount);
    ELSE RAISE EXCEPTION 'dateadd: unknown interval';
  END CASE;
  IF a::time <> '00:00' OR lower(unit) IN ('h', 'n', 's') THEN
    RETURN to_char(r, 'YYYY-MM-DD HH24:MI:SS');
  END IF;
  RETURN to_char(r, 'YYYY-MM-DD');
END $$;

-- Jet date pattern: yyyy yy mm m dd d hh h nn n ss s; "mm" right after an hour means minutes.
CREATE OR REPLACE FUNCTION jet_format_date(moment timestamp, pattern text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  result text := '';
  i int := 1;
  run int;
  c text;
  after_hour boolean := false;
  n int := char_length(pattern);
BEGIN
  WHILE i <= n LOOP
    c := lower(substr(pattern, i, 1));
    run := 1;
    WHILE i + run <= n AND lower(substr(pattern, i + run, 1)) = c LOOP
      run := run + 1;
    END LOOP;
    result := result || CASE c
      WHEN 'y' THEN CASE WHEN run >= 3 THEN to_char(moment, 'YYYY') ELSE to_char(moment, 'YY') END
      WHEN 'm' THEN CASE WHEN after_hour THEN CASE WHEN run >= 2 THEN to_char(moment, 'MI') ELSE to_char(moment, 'FMMI') END
                         ELSE CASE WHEN run >= 2 THEN to_char(moment, 'MM') ELSE to_char(moment, 'FMMM') END END
      WHEN 'd' THEN CASE WHEN run >= 2 THEN to_char(moment, 'DD') ELSE to_char(moment, 'FMDD') END
      WHEN 'h' THEN CASE WHEN run >= 2 THEN to_char(moment, 'HH24') ELSE to_char(moment, 'FMHH24') END
      WHEN 'n' THEN CASE WHEN run >= 2 THEN to_char(moment, 'MI') ELSE to_char(moment, 'FMMI') END
      WHEN 's' THEN CASE WHEN run >= 2 THEN to_char(moment, 'SS') ELSE to_char(moment, 'FMSS') END
      ELSE substr(pattern, i, run) END;
    IF c = 'h' THEN
      after_hour := true;
    ELSIF c NOT IN (':', ' ') THEN
      after_hour := false;
    END IF;
    i := i + run;
  END LOOP;
  RETURN result;
END $$;

-- Number pattern such as "0", "0.00" or "#,##0.00".
CREATE OR REPLACE FUNCTION jet_format(value double precision, pattern text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN value IS NULL THEN NULL
              WHEN coalesce(pattern, '') = '' THEN value::text
              ELSE btrim(to_char(value,
                     CASE WHEN strpos(pattern, ',') > 0 THEN 'FM999,999,999,999,990' ELSE 'FM999999999999990' END
                     || CASE WHEN strpos(pattern, '.') > 0
                             THEN '.' || repeat('0', char_length(pattern) - strpos(pattern, '.')) ELSE '' END))
         END $$;
CREATE OR REPLACE FUNCTION jet_format(value text, pattern text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN value IS NULL THEN NULL
              WHEN jet_datetime(value) IS NOT NULL AND coalesce(pattern, '') <> ''
                THEN jet_format_date(jet_datetime(value), pattern)
              ELSE value END $$;
CREATE OR REPLACE FUNCTION jet_format(value double precision) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT jet_format(value, '') $$;
CREATE OR REPLACE FUNCTION jet_format(value text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT value $$;

-- Val reads the leading number of a text, 0 when there is none.
CREATE OR REPLACE FUNCTION jet_val(value text) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(nullif(substring(btrim(coalesce(value, '')) FROM '^[-+]?[0-9]*\.?[0-9]+'), '')::double precision, 0) $$;
CREATE OR REPLACE FUNCTION jet_cstr(value text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT value $$;
CREATE OR REPLACE FUNCTION jet_cstr(value double precision) RETURNS text LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN value = trunc(value) THEN trunc(value)::bigint::text ELSE value::text END $$;
-- Banker's rounding, as Jet's CInt and CLng do.
CREATE OR REPLACE FUNCTION jet_cint(value double precision) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN value - floor(value) = 0.5 AND floor(value)::bigint % 2 = 0 THEN floor(value)::bigint
              WHEN value - floor(value) = 0.5 THEN ceil(value)::bigint
              ELSE round(value)::bigint END $$;
CREATE OR REPLACE FUNCTION jet_clng(value double precision) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT jet_cint(value) $$;
CREATE OR REPLACE FUNCTION jet_cdbl(value double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS
$$ SELECT value $$;
CREATE OR REPLACE FUNCTION jet_int(value double precision) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT floor(value)::bigint $$;
CREATE OR REPLACE FUNCTION jet_isnull(value anyelement) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN value IS NULL THEN 1 ELSE 0 END::bigint $$;
CREATE OR REPLACE FUNCTION jet_isnull(value text) RETURNS bigint LANGUAGE sql IMMUTABLE AS
$$ SELECT CASE WHEN value IS NULL THEN 1 ELSE 0 END::bigint $$;
