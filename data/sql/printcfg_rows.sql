-- Delivered print styles: one default style for receipts with detail lines
-- (flag 0) and one for receipts without (flag 1); their templates are
-- Print/ss_receipt_y1.fr3 and Print/ss_receipt_n1.fr3. A third style for
-- receipts with lines carries the receipt number as a QR code
-- (Print/ss_receipt_qr.fr3, a name no style added later takes).
INSERT INTO pr_printcfg(printcfgid,stylename,DefaultName,MydefineName,remark,PrintFile,curno,flag,defaultstyle) VALUES
 (1,'标准收据(有明细)','有明细收据','收据','带明细行的标准收据','ss_receipt_y1.fr3',1,0,1),
 (2,'标准收据(无明细)','无明细收据','收据','不带明细行的标准收据','ss_receipt_n1.fr3',1,1,1),
 (3,'二维码收据(有明细)','有明细收据','收据','印有收据编号二维码的带明细收据','ss_receipt_qr.fr3',2,0,0);
