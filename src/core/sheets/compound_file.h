#pragma once
// The compound file container (the "OLE2" structured storage) that Excel
// 97-2003 workbooks live in: version 3 with 512-byte sectors, a root storage
// holding one stream.
//
// The writer lays the file out as: header, the stream's sectors, one
// directory sector, the sector allocation table (FAT) and, for files above
// about 7 MB, the extra table sectors (DIFAT) that list FAT sectors beyond the
// 109 the header holds. Streams shorter than 4096 bytes are padded to 4096 so
// the file needs no mini stream.
//
// The reader lists the directory and reads the start of a stream; the
// workbook reader uses it to tell an encrypted Office 2007 file (a compound
// file holding "EncryptedPackage") and a password-protected .xls (a FILEPASS
// record among the first records of its Workbook stream) from a readable .xls.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVector>

namespace sheets_detail {

constexpr quint32 kCfbSectorSize = 512;
constexpr qint64 kCfbMinStreamSize = 4096;

// Writes a compound file whose root holds one stream called streamName with
// the concatenation of parts. Returns false when the device fails a write.
bool WriteCompoundFile(QIODevice& device, const QString& streamName, const QVector<QByteArray>& parts);

// Reads the directory and streams of a compound file, checking every sector
// number against the file's size, so a damaged file gives empty answers, not
// a crash or an endless chain.
class CompoundFileReader {
public:
    // False when the file is not a compound file or its directory is unreadable.
    bool open(const QString& path);
    // The names of every stream and storage in the directory.
    QStringList entryNames() const;
    // The size the directory gives the named stream; -1 when there is none.
    qint64 streamSize(const QString& name) const;
    // The first maxBytes bytes of the named stream (mini stream included);
    // empty when there is no such stream or it cannot be read, shorter than
    // its size when its sector chain ends early.
    QByteArray readStream(const QString& name, qint64 maxBytes) const;

private:
    struct Entry {
        QString name;
        quint8 type = 0;
        quint32 start = 0;
        quint64 size = 0;
    };
    bool readSector(quint32 sector, QByteArray& out) const;
    quint32 nextSector(quint32 sector) const;
    QByteArray readChain(quint32 start, qint64 bytes) const;

    mutable QFile file_;
    qint64 sectorSize_ = 512;
    qint64 sectorCount_ = 0;
    quint32 miniCutoff_ = 4096;
    quint32 miniFatStart_ = 0;
    QVector<quint32> fatSectors_;
    QVector<quint32> fat_;
    QVector<Entry> entries_;
};

// True when the first bytes are the compound file signature.
bool HasCompoundFileSignature(const QByteArray& head);

} // namespace sheets_detail
