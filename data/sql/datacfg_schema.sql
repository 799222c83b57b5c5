-- Business data database (TP_datacfg). Keys are handed out by the program from
-- xt_tablekey; only aa_stafflvcfg is numbered by the database. Texts compare
-- without regard to letter case, as the statements of the program expect.

-- Master data ---------------------------------------------------------------
CREATE TABLE aa_goods (
  goodsid INTEGER PRIMARY KEY,
  name TEXT COLLATE NOCASE NOT NULL,
  namecode TEXT COLLATE NOCASE,
  tablecode TEXT COLLATE NOCASE,
  goodsmodal TEXT COLLATE NOCASE,
  providerno TEXT COLLATE NOCASE,
  goodstypeid INTEGER DEFAULT 0,
  texture_name TEXT COLLATE NOCASE,
  parea_name TEXT COLLATE NOCASE,
  unit_name TEXT COLLATE NOCASE,
  brand_name TEXT COLLATE NOCASE,
  color_name TEXT COLLATE NOCASE,
  pdays TEXT COLLATE NOCASE,
  price REAL DEFAULT 0,
  barcode TEXT COLLATE NOCASE,
  suserdef1 TEXT COLLATE NOCASE,
  suserdef2 TEXT COLLATE NOCASE,
  suserdef3 TEXT COLLATE NOCASE,
  suserdef4 TEXT COLLATE NOCASE,
  suserdef5 TEXT COLLATE NOCASE,
  suserdef6 TEXT COLLATE NOCASE,
  remark TEXT COLLATE NOCASE,
  picfile TEXT COLLATE NOCASE,
  useflag INTEGER DEFAULT 0,
  startdate DATETIME,
  updatetime DATETIME,
  updateop TEXT COLLATE NOCASE
);
CREATE INDEX ix_goods_tablecode ON aa_goods(tablecode);
CREATE UNIQUE INDEX ux_goods_tablecode ON aa_goods(tablecode) WHERE tablecode<>'';
CREATE INDEX ix_goods_name ON aa_goods(name);
CREATE INDEX ix_goods_namecode ON aa_goods(namecode);
CREATE INDEX ix_goods_barcode ON aa_goods(barcode);
CREATE INDEX ix_goods_type ON aa_goods(goodstypeid);

CREATE TABLE aa_goodstype (
  goodstypeid INTEGER PRIMARY KEY,
  name TEXT COLLATE NOCASE NOT NULL,
  namecode TEXT COLLATE NOCASE,
  parentid INTEGER DEFAULT -1,
  levelcode TEXT COLLATE NOCASE,
  tablecode TEXT COLLATE NOCASE
);
CREATE INDEX ix_goodstype_levelcode ON aa_goodstype(levelcode);
CREATE INDEX ix_goodstype_parent ON aa_goodstype(parentid);

CREATE TABLE aa_company (
  companyid INTEGER PRIMARY KEY,
  name TEXT COLLATE NOCASE NOT NULL,
  namecode TEXT COLLATE NOCASE,
  tablecode TEXT COLLATE NOCASE,
  phone TEXT COLLATE NOCASE,
  linkman TEXT COLLATE NOCASE,
  companytypeid INTEGER,
  wxcode TEXT COLLATE NOCASE,
  zip TEXT COLLATE NOCASE,
  adr TEXT COLLATE NOCASE,
  url TEXT COLLATE NOCASE,
  e_mail TEXT COLLATE NOCASE,
  qq TEXT COLLATE NOCASE,
  remark TEXT COLLATE NOCASE,
  useflag INTEGER DEFAULT 0,
  startdate DATETIME,
  updatetime DATETIME,
  updateop TEXT COLLATE NOCASE
);
CREATE INDEX ix_company_tablecode ON aa_company(tablecode);
CREATE UNIQUE INDEX ux_company_tablecode ON aa_company(tablecode) WHERE tablecode<>'';
CREATE INDEX ix_company_name ON aa_company(name);
CREATE INDEX ix_company_namecode ON aa_company(namecode);
CREATE INDEX ix_company_type ON aa_company(companytypeid);

CREATE TABLE aa_companytype (
  companytypeid INTEGER PRIMARY KEY,
  name TEXT COLLATE NOCASE NOT NULL,
  namecode TEXT COLLATE NOCASE,
  parentid INTEGER DEFAULT -1,
  levelcode TEXT COLLATE NOCASE,
  tablecode TEXT COLLATE NOCASE
);
CREATE INDEX ix_companytype_levelcode ON aa_companytype(levelcode);
CREATE INDEX ix_companytype_parent ON aa_companytype(parentid);

CREATE TABLE aa_staff (
  staffid INTEGER PRIMARY KEY,
  name TEXT COLLATE NOCASE NOT NULL,
  namecode TEXT COLLATE NOCASE,
  tablecode TEXT COLLATE NOCASE,
  phone TEXT COLLATE NOCASE,
  birthday DATETIME,
  sex TEXT COLLATE NOCASE,
  place TEXT COLLATE NOCASE,
  education TEXT COLLATE NOCASE,
  professional TEXT COLLATE NOCASE,
  school TEXT COLLATE NOCASE,
  job TEXT COLLATE NOCASE,
  department_name TEXT COLLATE NOCASE,
  entrydate DATETIME,
  leavedate DATETIME,
  idcard TEXT COLLATE NOCASE,
  zip TEXT COLLATE NOCASE,
  adr TEXT COLLATE NOCASE,
  wxcode TEXT COLLATE NOCASE,
  e_mail TEXT COLLATE NOCASE,
  qq TEXT COLLATE NOCASE,
  remark TEXT COLLATE NOCASE,
  useflag INTEGER DEFAULT 0,
  loginflag INTEGER DEFAULT 0,
  zg_flag INTEGER DEFAULT 0,
  kj_flag INTEGER DEFAULT 0,
  sk_flag INTEGER DEFAULT 0,
  ywy_flag INTEGER DEFAULT 0,
  gly_flag INTEGER DEFAULT 0,
  loginpwd TEXT,
  logintoken TEXT,
  idlemin INTEGER DEFAULT 0,
  printpreview INTEGER DEFAULT 0,
  defaultprint INTEGER DEFAULT 0,
  startdate DATETIME,
  updatetime DATETIME,
  updateop TEXT COLLATE NOCASE
);
CREATE INDEX ix_staff_name ON aa_staff(name);
CREATE INDEX ix_staff_tablecode ON aa_staff(tablecode);
CREATE UNIQUE INDEX ux_staff_tablecode ON aa_staff(tablecode) WHERE tablecode<>'';
CREATE INDEX ix_staff_namecode ON aa_staff(namecode);

CREATE TABLE aa_department (
  departmentid INTEGER PRIMARY KEY,
  name TEXT COLLATE NOCASE NOT NULL,
  namecode TEXT COLLATE NOCASE,
  controller TEXT COLLATE NOCASE,
  billmark TEXT COLLATE NOCASE,
  remark TEXT COLLATE NOCASE,
  useflag INTEGER DEFAULT 0
);
CREATE INDEX ix_department_name ON aa_department(name);
CREATE UNIQUE INDEX ux_department_name ON aa_department(name) WHERE name<>'';

CREATE TABLE aa_texture (textureid INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE NOT NULL, namecode TEXT COLLATE NOCASE, defaultflag INTEGER DEFAULT 0, useflag INTEGER DEFAULT 0);
CREATE TABLE aa_parea (pareaid INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE NOT NULL, namecode TEXT COLLATE NOCASE, defaultflag INTEGER DEFAULT 0, useflag INTEGER DEFAULT 0);
CREATE TABLE aa_unit (unitid INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE NOT NULL, namecode TEXT COLLATE NOCASE, defaultflag INTEGER DEFAULT 0, useflag INTEGER DEFAULT 0);
CREATE TABLE aa_brand (brandid INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE NOT NULL, namecode TEXT COLLATE NOCASE, defaultflag INTEGER DEFAULT 0, useflag INTEGER DEFAULT 0);
CREATE TABLE aa_color (colorid INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE NOT NULL, namecode TEXT COLLATE NOCASE, defaultflag INTEGER DEFAULT 0, useflag INTEGER DEFAULT 0);
CREATE TABLE aa_chargetype (chargetypeid INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE NOT NULL, namecode TEXT COLLATE NOCASE, defaultflag INTEGER DEFAULT 0, useflag INTEGER DEFAULT 0);
CREATE INDEX ix_texture_name ON aa_texture(name);
CREATE INDEX ix_parea_name ON aa_parea(name);
CREATE INDEX ix_unit_name ON aa_unit(name);
CREATE INDEX ix_brand_name ON aa_brand(name);
CREATE INDEX ix_color_name ON aa_color(name);
CREATE INDEX ix_chargetype_name ON aa_chargetype(name);

CREATE TABLE aa_remark (
  remarkid INTEGER PRIMARY KEY,
  name TEXT COLLATE NOCASE NOT NULL,
  namecode TEXT COLLATE NOCASE,
  typeflag INTEGER DEFAULT 0,
  defaultflag INTEGER DEFAULT 0,
  useflag INTEGER DEFAULT 0
);
CREATE INDEX ix_remark_type_name ON aa_remark(typeflag, name);

-- Per-operator grid layouts: the database numbers the key.
CREATE TABLE aa_stafflvcfg (
  stafflvcfgid INTEGER PRIMARY KEY AUTOINCREMENT,
  staffid INTEGER,
  gridname TEXT COLLATE NOCASE,
  d_colcaption TEXT COLLATE NOCASE,
  s_truecolname TEXT COLLATE NOCASE,
  s_bycolname TEXT COLLATE NOCASE,
  m_colcaption TEXT COLLATE NOCASE,
  m_colwidth INTEGER,
  m_colno INTEGER,
  m_showflag INTEGER,
  d_colwidth INTEGER,
  d_colno INTEGER,
  d_showflag INTEGER,
  d_colproperties INTEGER,
  d_readonly INTEGER,
  d_decimalplaces INTEGER,
  d_coldisplayformat TEXT COLLATE NOCASE,
  d_popupcontrolflag INTEGER,
  d_footer INTEGER,
  d_totalfooterkind INTEGER,
  d_totalfooterposition INTEGER,
  d_groupfooter INTEGER,
  d_groupfooterkind INTEGER,
  d_groupfooterposition INTEGER
);
CREATE INDEX ix_stafflvcfg_staff_grid ON aa_stafflvcfg(staffid, gridname);

-- Receipts and printing -------------------------------------------------------
CREATE TABLE ss_sale (
  saleid INTEGER PRIMARY KEY,
  billcode TEXT COLLATE NOCASE,
  billdate DATETIME,
  op_name TEXT COLLATE NOCASE,
  billsource INTEGER DEFAULT 0,
  billtype INTEGER DEFAULT 0,
  billstate INTEGER DEFAULT 0,
  zf_name TEXT COLLATE NOCASE,
  zfdate DATETIME,
  kh_name TEXT COLLATE NOCASE NOT NULL,
  linkman TEXT COLLATE NOCASE,
  phone TEXT COLLATE NOCASE,
  adr TEXT COLLATE NOCASE,
  zg_name TEXT COLLATE NOCASE,
  kj_name TEXT COLLATE NOCASE,
  skr_name TEXT COLLATE NOCASE,
  ywy_name TEXT COLLATE NOCASE,
  department_name TEXT COLLATE NOCASE,
  skfs_name TEXT COLLATE NOCASE,
  m_remark TEXT COLLATE NOCASE,
  totalqty REAL DEFAULT 0,
  totalamt REAL DEFAULT 0,
  cnamt TEXT,
  f1 TEXT, j1 TEXT, y1 TEXT, s1 TEXT, b1 TEXT, q1 TEXT, w1 TEXT,
  sw1 TEXT, bw1 TEXT, qw1 TEXT, yy1 TEXT, sy1 TEXT, by1 TEXT, qy1 TEXT,
  printqty INTEGER DEFAULT 0
);
CREATE INDEX ix_sale_billdate ON ss_sale(billdate);
CREATE INDEX ix_sale_billcode ON ss_sale(billcode);
CREATE UNIQUE INDEX ux_sale_billcode ON ss_sale(billcode) WHERE billcode<>'';
CREATE INDEX ix_sale_type_code ON ss_sale(billtype, billcode);
CREATE INDEX ix_sale_state ON ss_sale(billstate);
CREATE INDEX ix_sale_customer ON ss_sale(kh_name);
CREATE INDEX ix_sale_zfdate ON ss_sale(zfdate);

CREATE TABLE ss_saledetail (
  saledetailid INTEGER PRIMARY KEY,
  saleid INTEGER,
  tablecode TEXT COLLATE NOCASE,
  name TEXT COLLATE NOCASE,
  goodsmodal TEXT COLLATE NOCASE,
  texture_name TEXT COLLATE NOCASE,
  parea_name TEXT COLLATE NOCASE,
  unit_name TEXT COLLATE NOCASE,
  brand_name TEXT COLLATE NOCASE,
  color_name TEXT COLLATE NOCASE,
  barcode TEXT COLLATE NOCASE,
  suserdef1 TEXT COLLATE NOCASE,
  suserdef2 TEXT COLLATE NOCASE,
  suserdef3 TEXT COLLATE NOCASE,
  suserdef4 TEXT COLLATE NOCASE,
  suserdef5 TEXT COLLATE NOCASE,
  suserdef6 TEXT COLLATE NOCASE,
  pdays TEXT COLLATE NOCASE,
  qty REAL DEFAULT 0,
  price REAL DEFAULT 0,
  amt REAL DEFAULT 0,
  d_remark TEXT COLLATE NOCASE,
  f1 TEXT, j1 TEXT, y1 TEXT, s1 TEXT, b1 TEXT, q1 TEXT, w1 TEXT,
  sw1 TEXT, bw1 TEXT, qw1 TEXT, yy1 TEXT, sy1 TEXT, by1 TEXT, qy1 TEXT
);
CREATE INDEX ix_saledetail_sale ON ss_saledetail(saleid);
CREATE INDEX ix_saledetail_tablecode ON ss_saledetail(tablecode);
CREATE INDEX ix_saledetail_name ON ss_saledetail(name);

CREATE TABLE pr_printcfg (
  printcfgid INTEGER PRIMARY KEY,
  stylename TEXT COLLATE NOCASE,
  DefaultName TEXT COLLATE NOCASE,
  MydefineName TEXT COLLATE NOCASE,
  remark TEXT COLLATE NOCASE,
  PrintFile TEXT COLLATE NOCASE,
  curno INTEGER DEFAULT 0,
  flag INTEGER DEFAULT 0,
  defaultstyle INTEGER DEFAULT 0
);
CREATE INDEX ix_printcfg_flag ON pr_printcfg(flag, stylename);

-- System tables ----------------------------------------------------------------
CREATE TABLE xt_tablekey (
  tablename TEXT COLLATE NOCASE PRIMARY KEY,
  maxkey INTEGER
);

CREATE TABLE xt_billconfig (
  billconfigid INTEGER PRIMARY KEY,
  billtype TEXT COLLATE NOCASE,
  billmark TEXT COLLATE NOCASE,
  codetype TEXT COLLATE NOCASE,
  separator TEXT,
  startno TEXT,
  dateseparator INTEGER DEFAULT 0,
  notype INTEGER DEFAULT 0,
  departmentlimit INTEGER DEFAULT 0,
  example TEXT,
  tablename TEXT COLLATE NOCASE
);

CREATE TABLE xt_accountset (
  accountsetid INTEGER PRIMARY KEY,
  typeflag INTEGER DEFAULT 0,
  cfgkey TEXT,
  cfgvalues TEXT,
  name TEXT,
  remark TEXT
);
CREATE INDEX ix_accountset_type ON xt_accountset(typeflag, cfgkey);

CREATE TABLE xt_log (
  logid INTEGER PRIMARY KEY,
  op_name TEXT COLLATE NOCASE,
  opdate DATETIME,
  opcontent TEXT COLLATE NOCASE,
  billcode TEXT COLLATE NOCASE,
  billid INTEGER,
  logflag INTEGER DEFAULT 0
);
CREATE INDEX ix_log_bill ON xt_log(logflag, billid);
CREATE INDEX ix_log_opdate ON xt_log(opdate);

CREATE TABLE xt_userinfo (
  userinfoid INTEGER PRIMARY KEY,
  username TEXT COLLATE NOCASE NOT NULL,
  linkman TEXT COLLATE NOCASE,
  phone TEXT COLLATE NOCASE,
  fax TEXT COLLATE NOCASE,
  zip TEXT COLLATE NOCASE,
  adr TEXT COLLATE NOCASE,
  remark TEXT
);

CREATE TABLE xt_userloginpwd (
  userloginpwdid INTEGER PRIMARY KEY,
  name TEXT COLLATE NOCASE,
  pwd TEXT
);

CREATE TABLE xt_authoritydetail (
  authoritydetailid INTEGER PRIMARY KEY,
  staffid INTEGER,
  tablecode TEXT
);
CREATE INDEX ix_authoritydetail_staff ON xt_authoritydetail(staffid);

-- Text index of the contains-searches ----------------------------------------
-- (everything from here to the end; an older file gets it at its first start,
-- see src/core/admin/text_index_upkeep.h and docs/storage.md)
-- tx_gram holds, for every distinct text of the searched columns below, one
-- row per character position: the six characters from there, ASCII letters in
-- lower case (as the like compares them), and the text. A text longer than
-- the 1,000 positions also has the sequence '' (position 1001), which every
-- search reads. The triggers add the texts of every write; texts no row
-- holds any more are left until the index is built again.
CREATE TABLE tx_pos (p INTEGER PRIMARY KEY);
WITH RECURSIVE n(p) AS (SELECT 1 UNION ALL SELECT p+1 FROM n WHERE p<1001) INSERT INTO tx_pos(p) SELECT p FROM n;
CREATE TABLE tx_gram (
  gram TEXT NOT NULL,
  val TEXT NOT NULL,
  PRIMARY KEY (gram, val)
) WITHOUT ROWID;
CREATE INDEX ix_goods_goodsmodal ON aa_goods(goodsmodal) WHERE goodsmodal<>'';
CREATE INDEX ix_company_linkman ON aa_company(linkman) WHERE linkman<>'';
CREATE INDEX ix_company_phone ON aa_company(phone) WHERE phone<>'';
CREATE INDEX ix_company_adr ON aa_company(adr) WHERE adr<>'';
CREATE INDEX ix_sale_linkman ON ss_sale(linkman) WHERE linkman<>'';
CREATE INDEX ix_sale_phone ON ss_sale(phone) WHERE phone<>'';
CREATE INDEX ix_sale_adr ON ss_sale(adr) WHERE adr<>'';
CREATE INDEX ix_saledetail_goodsmodal ON ss_saledetail(goodsmodal) WHERE goodsmodal<>'';
CREATE TRIGGER tx_goods_ai AFTER INSERT ON aa_goods BEGIN
  INSERT INTO tx_gram(gram, val) SELECT DISTINCT CASE WHEN p>1000 THEN '' ELSE lower(substr(v, p, 6)) END, v
    FROM (SELECT new.tablecode COLLATE BINARY AS v UNION SELECT new.name UNION SELECT new.namecode UNION SELECT new.goodsmodal UNION SELECT new.barcode), tx_pos
    WHERE p<=length(v) AND NOT EXISTS (SELECT 1 FROM tx_gram WHERE gram=lower(substr(v, 1, 6)) AND val=v);
END;
CREATE TRIGGER tx_goods_au AFTER UPDATE OF tablecode, name, namecode, goodsmodal, barcode ON aa_goods BEGIN
  INSERT INTO tx_gram(gram, val) SELECT DISTINCT CASE WHEN p>1000 THEN '' ELSE lower(substr(v, p, 6)) END, v
    FROM (SELECT new.tablecode COLLATE BINARY AS v UNION SELECT new.name UNION SELECT new.namecode UNION SELECT new.goodsmodal UNION SELECT new.barcode), tx_pos
    WHERE p<=length(v) AND NOT EXISTS (SELECT 1 FROM tx_gram WHERE gram=lower(substr(v, 1, 6)) AND val=v);
END;
CREATE TRIGGER tx_company_ai AFTER INSERT ON aa_company BEGIN
  INSERT INTO tx_gram(gram, val) SELECT DISTINCT CASE WHEN p>1000 THEN '' ELSE lower(substr(v, p, 6)) END, v
    FROM (SELECT new.tablecode COLLATE BINARY AS v UNION SELECT new.name UNION SELECT new.namecode UNION SELECT new.linkman UNION SELECT new.phone UNION SELECT new.adr), tx_pos
    WHERE p<=length(v) AND NOT EXISTS (SELECT 1 FROM tx_gram WHERE gram=lower(substr(v, 1, 6)) AND val=v);
END;
CREATE TRIGGER tx_company_au AFTER UPDATE OF tablecode, name, namecode, linkman, phone, adr ON aa_company BEGIN
  INSERT INTO tx_gram(gram, val) SELECT DISTINCT CASE WHEN p>1000 THEN '' ELSE lower(substr(v, p, 6)) END, v
    FROM (SELECT new.tablecode COLLATE BINARY AS v UNION SELECT new.name UNION SELECT new.namecode UNION SELECT new.linkman UNION SELECT new.phone UNION SELECT new.adr), tx_pos
    WHERE p<=length(v) AND NOT EXISTS (SELECT 1 FROM tx_gram WHERE gram=lower(substr(v, 1, 6)) AND val=v);
END;
CREATE TRIGGER tx_sale_ai AFTER INSERT ON ss_sale BEGIN
  INSERT INTO tx_gram(gram, val) SELECT DISTINCT CASE WHEN p>1000 THEN '' ELSE lower(substr(v, p, 6)) END, v
    FROM (SELECT new.kh_name COLLATE BINARY AS v UNION SELECT new.linkman UNION SELECT new.phone UNION SELECT new.adr), tx_pos
    WHERE p<=length(v) AND NOT EXISTS (SELECT 1 FROM tx_gram WHERE gram=lower(substr(v, 1, 6)) AND val=v);
END;
CREATE TRIGGER tx_sale_au AFTER UPDATE OF kh_name, linkman, phone, adr ON ss_sale BEGIN
  INSERT INTO tx_gram(gram, val) SELECT DISTINCT CASE WHEN p>1000 THEN '' ELSE lower(substr(v, p, 6)) END, v
    FROM (SELECT new.kh_name COLLATE BINARY AS v UNION SELECT new.linkman UNION SELECT new.phone UNION SELECT new.adr), tx_pos
    WHERE p<=length(v) AND NOT EXISTS (SELECT 1 FROM tx_gram WHERE gram=lower(substr(v, 1, 6)) AND val=v);
END;
CREATE TRIGGER tx_saledetail_ai AFTER INSERT ON ss_saledetail BEGIN
  INSERT INTO tx_gram(gram, val) SELECT DISTINCT CASE WHEN p>1000 THEN '' ELSE lower(substr(v, p, 6)) END, v
    FROM (SELECT new.tablecode COLLATE BINARY AS v UNION SELECT new.name UNION SELECT new.goodsmodal), tx_pos
    WHERE p<=length(v) AND NOT EXISTS (SELECT 1 FROM tx_gram WHERE gram=lower(substr(v, 1, 6)) AND val=v);
END;
CREATE TRIGGER tx_saledetail_au AFTER UPDATE OF tablecode, name, goodsmodal ON ss_saledetail BEGIN
  INSERT INTO tx_gram(gram, val) SELECT DISTINCT CASE WHEN p>1000 THEN '' ELSE lower(substr(v, p, 6)) END, v
    FROM (SELECT new.tablecode COLLATE BINARY AS v UNION SELECT new.name UNION SELECT new.goodsmodal), tx_pos
    WHERE p<=length(v) AND NOT EXISTS (SELECT 1 FROM tx_gram WHERE gram=lower(substr(v, 1, 6)) AND val=v);
END;
