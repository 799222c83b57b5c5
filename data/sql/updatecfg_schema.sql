-- Upgrade-script database (TP_updatecfg): statements that bring an older data
-- database to the revision this program expects, run in ascending recid order.
CREATE TABLE detaildb (
  recid INTEGER PRIMARY KEY,
  versionno INTEGER,
  flag BOOLEAN,
  content TEXT
);
CREATE INDEX ix_detaildb_version ON detaildb(versionno, flag, recid);
