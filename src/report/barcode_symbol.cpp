/*
 * Turns a text value into the rectangles of a barcode and fits them into a box on a page.
 * EncodeBarcode checks and completes EAN-13 digits itself, hands the data to zint and copies the
 * vector output into a BarcodeSymbol; a failure leaves a message for the user in the error field
 * instead. PlaceBars then scales that symbol from its own units to the box, and returns nothing
 * when there is no encoded symbol.
 */
#include "report/barcode_symbol.h"

#include <zint.h>

#include <memory>

namespace report {
namespace {

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool AllDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The EAN-13 digits to encode, or the reason there are none.
QString Ean13Digits(const QString& value, QString& error)
{
    if (!AllDigits(value) || (value.size() != 12 && value.size() != 13)) {
        error = QStringLiteral("EAN-13 条码只能编入 12 位或 13 位数字，“%1”不是").arg(value);
        return {};
    }
    const QChar check = Ean13CheckDigit(value.left(12));
    if (value.size() == 13 && value.at(12) != check) {
        error = QStringLiteral("EAN-13 校验位错误：“%1”的最后一位应为 %2").arg(value, check);
        return {};
    }
    // Twelve and thirteen digits end as the same thirteen: 590123412345 and 5901234123457 both
    // encode as 5901234123457.
    return value.left(12) + check;
}

QString ZintReason(BarcodeKind kind, int code, const QString& value)
{
    const QString caption = BarcodeKindCaption(kind);
    switch (code) {
    case ZINT_ERROR_TOO_LONG: return QStringLiteral("数据太长，%1容纳不下（%2 个字符）").arg(caption).arg(value.size());
    case ZINT_ERROR_INVALID_DATA:
        return kind == BarcodeKind::Code128 ? QStringLiteral("Code 128 条码只能编入西文字符，“%1”含有其他字符").arg(value)
                                            : QStringLiteral("%1不能编入“%2”").arg(caption, value);
    default: return QStringLiteral("%1不能编入“%2”").arg(caption, value);
    }
}

} // namespace

// Digits at even indexes weigh 1, those at odd indexes 3, and the result lifts the sum to a
// multiple of ten: 590123412345 sums to 83 and gives 7. The outer % 10 turns 10 into 0 when the
// sum already is a multiple. The argument must hold digits only; Ean13Digits checks that before
// calling.
QChar Ean13CheckDigit(const QString& twelve)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < twelve.size(); ++i)
        sum += (twelve.at(i).unicode() - u'0') * (i % 2 ? 3 : 1);
    return QChar(u'0' + (10 - sum % 10) % 10);
}

BarcodeSymbol EncodeBarcode(BarcodeKind kind, QrLevel level, const QString& value)
{
    BarcodeSymbol out;
    if (value.isEmpty())
        return out;
    QString data = value;
    if (kind == BarcodeKind::Ean13) {
        data = Ean13Digits(value, out.error);
        if (!out.error.isEmpty())
            return out;
    }
    SymbolPtr symbol(ZBarcode_Create());
    if (!symbol) {
        out.error = QStringLiteral("条码库无法使用");
        return out;
    }
    switch (kind) {
    case BarcodeKind::Code128: symbol->symbology = BARCODE_CODE128; break;
    case BarcodeKind::Ean13: symbol->symbology = BARCODE_EANX_CHK; break;
    case BarcodeKind::QrCode:
        symbol->symbology = BARCODE_QRCODE;
        // zint numbers the QR correction levels 1 to 4 for L, M, Q, H, so the enumerators must
        // keep that order and start at 0.
        symbol->option_1 = int(level) + 1;
        break;
    }
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray utf8 = data.toUtf8();
    const int encoded = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                        int(utf8.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable then.
    if (encoded >= ZINT_ERROR) {
        out.error = ZintReason(kind, encoded, value);
        return out;
    }
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        out.error = QStringLiteral("%1无法生成").arg(BarcodeKindCaption(kind));
        return out;
    }
    // The vector belongs to the zint symbol, which SymbolPtr frees on return, so size and
    // rectangles are copied out here.
    out.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next)
        out.bars.append(QRectF(r->x, r->y, r->width, r->height));
    out.text = data;
    return out;
}

QVector<QRectF> PlaceBars(const BarcodeSymbol& symbol, BarcodeKind kind, const QRectF& area)
{
    QVector<QRectF> out;
    if (!symbol.isEncoded() || symbol.size.isEmpty() || area.width() <= 0 || area.height() <= 0)
        return out;
    double sx = area.width() / symbol.size.width();
    double sy = area.height() / symbol.size.height();
    QPointF origin = area.topLeft();
    if (kind == BarcodeKind::QrCode) {
        // One scale for both axes keeps the modules square. A 30 by 30 symbol in a 100 by 60 area
        // gets scale 2 and starts 20 from the left edge.
        sx = sy = std::min(sx, sy);
        origin += QPointF((area.width() - symbol.size.width() * sx) / 2, (area.height() - symbol.size.height() * sy) / 2);
    }
    out.reserve(symbol.bars.size());
    for (const QRectF& b : symbol.bars)
        out.append(QRectF(origin.x() + b.x() * sx, origin.y() + b.y() * sy, b.width() * sx, b.height() * sy));
    return out;
}

QString BarcodeKindCaption(BarcodeKind kind)
{
    switch (kind) {
    case BarcodeKind::Code128: return QStringLiteral("Code 128");
    case BarcodeKind::Ean13: return QStringLiteral("EAN-13");
    case BarcodeKind::QrCode: return QStringLiteral("QR 码");
    }
    return {};
}

QString QrLevelCaption(QrLevel level)
{
    switch (level) {
    case QrLevel::L: return QStringLiteral("L（约 7%）");
    case QrLevel::M: return QStringLiteral("M（约 15%）");
    case QrLevel::Q: return QStringLiteral("Q（约 25%）");
    case QrLevel::H: return QStringLiteral("H（约 30%）");
    }
    return {};
}

} // namespace report
