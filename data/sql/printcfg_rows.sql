-- Delivered print styles: one default style for receipts with detail lines
-- (flag 0) and one for receipts without (flag 1); their templates are
-- Print/ss_receipt_y1.fr3 and Print/ss_receipt_n1.fr3.
INSERT INTO pr_printcfg(printcfgid,stylename,DefaultName,MydefineName,remark,PrintFile,curno,flag,defaultstyle) VALUES
 (1,'标准收据(有明细)','有明细收据','收据','带明细行的标准收据','ss_receipt_y1.fr3',1,0,1),
 (2,'标准收据(无明细)','无明细收据','收据','不带明细行的标准收据','ss_receipt_n1.fr3',1,1,1);
