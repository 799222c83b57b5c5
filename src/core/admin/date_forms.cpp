#include "core/admin/date_forms.h"

#include "core/db/connection_pool.h"
#include "core/db/error_log.h"
#include "core/db/record_writes.h"

namespace {
// Must match the row inserted at the end, or the rewriting would run on every call.
const QString kMarker = QStringLiteral("typeflag=1 and cfgkey='isodates'");
}

int NormaliseStoredDates(const Database& db)
{
    try {
        PooledConnection con = db.data();
        if (con->scalar("select count(*) from xt_accountset where " + kMarker).toInt() > 0)
            return 0;
        int changed = 0;
        con->inTransactionDo([&] {
            for (const DateColumn& c : kFilteredDateColumns) {
                const QString column = QString::fromLatin1(c.column);
                changed += con->exec("update " + QString::fromLatin1(c.table) + " set " + column + "=isodate(" + column
                                     + ") where " + column + "<>isodate(" + column + ")");
            }
            const int key = NextTableKey(QStringLiteral("xt_accountset"), *con);
            con->exec("insert into xt_accountset(accountsetid,typeflag,cfgkey,cfgvalues,name) values ("
                      + QString::number(key) + ",1,'isodates','1','日期格式统一')");
        });
        return changed;
    } catch (const std::exception& e) {
        db.errorLog().write(0, 0, -1, QStringLiteral("U_10002"), QString::fromUtf8(e.what()));
        return -1;
    }
}
