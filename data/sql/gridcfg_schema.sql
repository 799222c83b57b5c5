-- Grid layout database (TP_gridcfg): the delivered column layouts of every grid.
CREATE TABLE xt_gridcfg (
  gridcfgid INTEGER PRIMARY KEY,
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
CREATE INDEX ix_gridcfg_name ON xt_gridcfg(gridname, m_colno);
