-- Delivered rows of the data database.

-- Numbering rules: 1 goods, 2 customers, 3 staff, 4 receipts with lines, 5 receipts without lines.
INSERT INTO xt_billconfig(billconfigid,billtype,billmark,codetype,separator,startno,dateseparator,notype,departmentlimit,example,tablename) VALUES
 (1,'产品资料','CP','自定义','','00001',0,0,0,'CP00001','aa_goods'),
 (2,'客户资料','KH','自定义','','00001',0,0,0,'KH00001','aa_company'),
 (3,'员工资料','YG','自定义','','0001',0,0,0,'YG0001','aa_staff'),
 (4,'有明细收据','SK','年月日','-','0001',0,1,0,'SK-20220314-0001','ss_sale'),
 (5,'无明细收据','SJ','年月日','-','0001',0,1,0,'SJ-20220314-0001','ss_sale');

-- Settings edited by the operator (typeflag 0) and the database revision (typeflag 1).
INSERT INTO xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues,name,remark) VALUES
 (1,0,'pagesize','30','每页显示记录数','列表窗口每页显示的记录条数'),
 (2,0,'softname','','软件标题','主窗口的标题；为空时显示软件名称和版本号'),
 (3,0,'amtminus','0','允许负数金额','1：允许收据总金额和产品单价为负数；0：不允许'),
 (4,0,'amtunit','','金额数位前缀','金额拆分到数位格时放在最高位前面的文字，如￥'),
 (5,0,'amtpoint','2','金额小数位数','明细金额保留的小数位数'),
 (6,0,'printfixed','0','批量打印合并','1：单据查询中批量打印的收据合并为一个打印任务；0：逐张打印'),
 (7,0,'repeatprint','0','允许重复打印','保留设置'),
 (8,0,'lower2upper','0','客户名称转大写','1：录入或导入客户名称时字母自动转为大写；0：保持原样'),
 (9,0,'editbillcode','0','允许修改收据编号','1：开单时可以修改收据编号；0：不允许'),
 (10,0,'editbilldate','0','允许修改收款日期','1：开单时可以修改收款日期；0：不允许'),
 (11,1,'dbver','2','数据库版本','数据库结构的版本号，升级时使用');

-- Company data: a name containing "Veltrim" counts as not yet filled in.
INSERT INTO xt_userinfo(userinfoid,username,linkman,phone,fax,zip,adr,remark) VALUES
 (1,'Veltrim通用收据打印软件试用单位','','','','','','');

-- The one row of the remembered login; empty means nothing remembered.
INSERT INTO xt_userloginpwd(userloginpwdid,name,pwd) VALUES (1,'','');

-- The administrator; no password is set, so any password is accepted until one is.
INSERT INTO aa_staff(staffid,name,namecode,tablecode,sex,useflag,loginflag,zg_flag,kj_flag,sk_flag,ywy_flag,gly_flag,loginpwd,idlemin,printpreview,defaultprint,startdate,updatetime,updateop) VALUES
 (1,'管理员','GLY','YG0001','未知',0,1,0,0,1,0,1,NULL,0,1,0,'2022-03-14','2022-03-14 00:00:00','管理员');

-- Payment methods, units and standard receipt texts.
INSERT INTO aa_chargetype(chargetypeid,name,namecode,defaultflag,useflag) VALUES
 (1,'现金','XJ',1,0),(2,'银行转账','YXZZ',0,0),(3,'微信','WX',0,0),(4,'支付宝','ZFB',0,0);
INSERT INTO aa_unit(unitid,name,namecode,defaultflag,useflag) VALUES
 (1,'个','G',1,0),(2,'件','J',0,0),(3,'台','T',0,0),(4,'套','T',0,0),(5,'箱','X',0,0);
INSERT INTO aa_remark(remarkid,name,namecode,typeflag,defaultflag,useflag) VALUES
 (1,'货款','HK',0,0,0),(2,'定金','DJ',0,0,0),(3,'服务费','FWF',1,0,0);

-- Key counters of the tables above.
INSERT INTO xt_tablekey(tablename,maxkey) VALUES
 ('xt_billconfig',5),('xt_accountset',11),('xt_userinfo',1),('xt_userloginpwd',1),('aa_staff',1),
 ('aa_chargetype',4),('aa_unit',5),('aa_remark',3),('pr_printcfg',3);
