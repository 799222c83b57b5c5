#pragma once
// The file layer of our PDF writer: numbered objects written one after the
// other into a device, streams (deflated), the cross-reference table and the
// trailer. Knows nothing about pages or fonts.

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QVector>
#include <memory>

namespace report::pdf {

// A number as PDF writes it: at most three decimals, no exponent.
struct NumberText {
    char text[24];
    int length = 0;
};
NumberText FormatPdfNumber(double value);

template <typename Bytes> // QByteArray or std::string
void AppendNumber(Bytes& out, double value)
{
    const NumberText n = FormatPdfNumber(value);
    out.append(n.text, n.length);
}
// A text string (UTF-16BE with its byte order mark, in hex).
QByteArray TextString(const QString& text);

enum class Deflate { Fast, Small };

class PdfFile {
public:
    explicit PdfFile(QIODevice& device);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // A number for an object written later (forward references).
    int reserve();
    // Writes object id with the given body (a dictionary, array, ...).
    void writeObject(int id, const QByteArray& body);
    // Writes a stream object: dictionary entries (without << >>) and its data, deflated.
    void writeStream(int id, const QByteArray& entries, QByteArrayView data, Deflate deflate = Deflate::Fast);
    // The cross-reference table and the trailer. False when any write failed.
    bool finish(int catalogId, int infoId);
    bool ok() const { return ok_; }

private:
    void write(QByteArrayView bytes);
    void startObject(int id);

    struct Deflaters;
    QIODevice& device_;
    std::unique_ptr<Deflaters> deflaters_;
    qint64 position_ = 0;
    QVector<qint64> offsets_; // by object number - 1; -1 while not written
    bool ok_ = true;
};

} // namespace report::pdf
