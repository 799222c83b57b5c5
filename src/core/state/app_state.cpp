/*
 * Builds the state a program starts with, returns it to the unloaded state on request, and
 * supplies the aliased column lists and web addresses that go into it. StartingAppState fills the
 * facts first, because the settings and the database handle are derived from them.
 * DeliveredSettings gives both StartingAppState and ResetLoadedState the same defaults.
 */
#include "core/state/app_state.h"

#include <QDir>

namespace {

// Shared tail of both alias lists. It has no comma at its end, so each list before it must end
// with one.
const char* const kDigitAliases =
    "qy1 as 千亿,by1 as 百亿,sy1 as 十亿,yy1 as 亿,qw1 as 千万,bw1 as 百万,sw1 as 十万,"
    "w1 as 万,q1 as 千,b1 as 百,s1 as 十,y1 as 元,"
    "j1 as 角,f1 as 分";

} // namespace

QString MasterAliases()
{
    return QString::fromUtf8(
               "billdate as 收款日期,billcode as 单据编号,op_name as 开单人,kh_name as 客户名称,"
               "linkman as 联系人,phone as 联系电话,adr as 地址,"
               "zg_name as 主管,kj_name as 会计,skr_name as 收款人,ywy_name as 业务员,"
               "department_name as 业务部门,skfs_name as 收款方式,m_remark as 备注,"
               "totalamt as 总金额,totalqty as 总数量,cnamt as 大写人民币,zf_name as 作废人,"
               "zfdate as 作废时间,"
               "format(billdate,'yyyy') as 年,format(billdate,'mm') as 月,"
               "format(billdate,'dd') as 日,printqty as 打印次数,")
        + QString::fromUtf8(kDigitAliases);
}

QString DetailAliases()
{
    return QString::fromUtf8(
               "tablecode as 编号,name as 名称,goodsmodal as 规格型号,unit_name as 单位,"
               "qty as 数量,price as 单价,amt as 金额,d_remark as 说明,barcode as 条码,"
               "texture_name as 材质,parea_name as 产地,brand_name as 品牌,color_name as 颜色,"
               "pdays as 保质期,"
               "suserdef1 as 自定义1,suserdef2 as 自定义2,suserdef3 as 自定义3,"
               "suserdef4 as 自定义4,suserdef5 as 自定义5,suserdef6 as 自定义6,")
        + QString::fromUtf8(kDigitAliases);
}

QString ProgramFacts::versionText() const
{
    return ProgramVersionText(version);
}

QString ProgramFacts::versionLabel() const
{
    return "V" + releaseVersion + "(Build" + QString::number(buildNo) + ")" + "[A" + QString::number(dbRevision) + "-S"
        + QString::number(softRevision) + "]";
}

void SetWebSite(Settings& settings, const QString& versionText, const QString& site)
{
    // The paths begin with a slash, so site must come without one at its end. All three addresses
    // are set together and stay consistent.
    settings.webSite = site;
    settings.versionInfoUrl = site + "/down/upload/soft/x86/" + versionText + "/c/clt.ini";
    settings.updaterUrl = site + "/down/upload/soft/x86/" + versionText + "/c/cltupdate.exe";
}

namespace {

Settings DeliveredSettings(const QString& versionText)
{
    Settings settings;
    SetWebSite(settings, versionText, DeliveredWebSite());
    return settings;
}

} // namespace

AppState StartingAppState(const QString& appDir, const QString& databasePassword)
{
    AppState s;
    // Must come first: the shared folder, the updater path and the database handle below all take
    // the cleaned path.
    s.facts.appDir = QDir::cleanPath(appDir);
    s.facts.sharedDir = s.facts.appDir;
    s.facts.updaterPath = s.facts.appDir + "/VltUpgrader";
    s.facts.updateVersionNo = 2;
    s.facts.billMasterAliases = MasterAliases();
    s.facts.billDetailAliases = DetailAliases();
    s.noUpdatePending = true;
    s.settings = DeliveredSettings(s.facts.versionText());
    s.session = Session{};
    s.database = Database(s.facts.appDir, databasePassword);
    return s;
}

void ResetLoadedState(AppState& s)
{
    // The site and the time server are settings too, but they keep what was loaded.
    Settings fresh = DeliveredSettings(s.facts.versionText());
    // These four are copied before s.settings is overwritten, as they would be lost afterwards.
    // The time server's port and timeout do return to their defaults, while facts, database and
    // server are not touched.
    fresh.webSite = s.settings.webSite;
    fresh.versionInfoUrl = s.settings.versionInfoUrl;
    fresh.updaterUrl = s.settings.updaterUrl;
    fresh.timeServer = s.settings.timeServer;
    s.settings = fresh;
    s.session = Session{};
    s.receiptDefaults = ReceiptDefaults{};
}
