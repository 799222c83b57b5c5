#pragma once
// Barcode symbols as rectangles: the value is checked for the symbology
// (EAN-13 takes twelve digits and adds the check digit, or thirteen and
// checks it), encoded with libzint and handed back as the dark modules of
// the symbol, quiet zones included, in the symbol's own units. Drawing
// scales them into the object's box, so every output gets sharp vectors.

#include "report/report_template.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

namespace report {

struct BarcodeSymbol {
    QVector<QRectF> bars; // dark modules, in symbol units
    QSizeF size;          // the whole symbol with its quiet zones, in symbol units
    QString text;         // what the human-readable line shows (EAN-13 with its check digit)
    QString error;        // why the value cannot be encoded; empty when it was

    bool isEncoded() const { return error.isEmpty() && !bars.isEmpty(); }
};

// The symbol of value; an empty value encodes to nothing without an error.
BarcodeSymbol EncodeBarcode(BarcodeKind kind, QrLevel level, const QString& value);

// The check digit of twelve EAN-13 digits.
QChar Ean13CheckDigit(const QString& twelveDigits);

// The bars placed into area (page pixels): a linear code is stretched over
// the area, a QR code kept square and centred.
QVector<QRectF> PlaceBars(const BarcodeSymbol& symbol, BarcodeKind kind, const QRectF& area);

// "Code 128", "EAN-13", "QR 码"; the QR levels as the designer lists them.
QString BarcodeKindCaption(BarcodeKind kind);
QString QrLevelCaption(QrLevel level);

} // namespace report
