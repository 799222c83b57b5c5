/*
 * Writes and reads compound files, in which numbered sectors are chained through an allocation
 * table (FAT). The writer computes all table sizes first, then emits header, stream, directory,
 * FAT and DIFAT strictly in sequence, because the sector numbers in the header depend on that
 * layout. The reader's open() loads the FAT and the directory into memory, and the later queries
 * work from these, so it has to succeed first. Stream contents are fetched from the file on
 * demand. Chain walks carry a step limit, so a chain that loops back on itself still ends.
 */
#include "core/sheets/compound_file.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace sheets_detail {

namespace {

constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
// The lowest of the special values. Chain walks test "sector < kDifSect" to stop at any of them.
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kEntriesPerSector = kCfbSectorSize / 4;    // FAT entries in one sector
constexpr quint32 kDifatEntriesPerSector = kEntriesPerSector - 1; // the last one links the next DIFAT sector
constexpr quint32 kHeaderDifatEntries = 109;
constexpr char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};

// None of these four helpers checks bounds, so the caller must make sure that the bytes from at
// onwards exist.
void Put16(QByteArray& b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}

void Put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

quint32 Get32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 Get16(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// One 128-byte directory entry.
QByteArray DirectoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(128, '\0');
    // An unused entry (type 0) keeps an empty name and zero length, but its sibling links must
    // still say "none", since 0 would be a valid entry number.
    if (type != 0) {
        // 31 units and a terminating zero fill the 64-byte name field.
        const QString n = name.left(31);
        for (int i = 0; i < n.size(); ++i)
            Put16(e, i * 2, n.at(i).unicode());
        // The length is in bytes and counts the terminator: "Root Entry" has 10 characters and
        // gives 22.
        Put16(e, 64, quint16((n.size() + 1) * 2));
        e[66] = char(type);
        e[67] = 1; // black
    }
    Put32(e, 68, kNoStream); // left sibling
    Put32(e, 72, kNoStream); // right sibling
    Put32(e, 76, child);
    Put32(e, 116, start);
    Put32(e, 120, size);
    return e;
}

} // namespace

bool HasCompoundFileSignature(const QByteArray& head)
{
    return head.size() >= 8 && std::memcmp(head.constData(), kSignature, 8) == 0;
}

bool WriteCompoundFile(QIODevice& device, const QString& streamName, const QVector<QByteArray>& parts)
{
    qint64 dataSize = 0;
    for (const QByteArray& part : parts)
        dataSize += part.size();
    // The padded size is also what the directory records, so a reader gets the trailing zeros as
    // part of the stream.
    const qint64 streamSize = std::max(dataSize, kCfbMinStreamSize);
    // Rounds up to whole sectors: 5000 bytes take 10.
    const quint32 streamSectors = quint32((streamSize + kCfbSectorSize - 1) / kCfbSectorSize);

    // Table sizes depend on the total, which includes the tables themselves.
    quint32 fatSectors = 1;
    quint32 difatSectors = 0;
    // Repeats until the counts agree with the total they produce. With 127 stream sectors the
    // first total is 129, which needs 2 FAT sectors; the next total is 130, which still needs 2,
    // and the loop ends. The counts only grow, so it cannot swing between two sizes.
    for (;;) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + kEntriesPerSector - 1) / kEntriesPerSector;
        // 236 FAT sectors need one DIFAT sector (236 - 109 = 127), 237 need two.
        const quint32 needDifat = needFat > kHeaderDifatEntries
            ? (needFat - kHeaderDifatEntries + kDifatEntriesPerSector - 1) / kDifatEntriesPerSector
            : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = std::max(fatSectors, needFat);
        difatSectors = std::max(difatSectors, needDifat);
    }
    // Sector numbers start after the header, so the stream occupies 0 to streamSectors - 1 and the
    // directory follows it.
    const quint32 directorySector = streamSectors;
    const quint32 firstFatSector = directorySector + 1;
    const quint32 firstDifatSector = firstFatSector + fatSectors;

    // Header.
    QByteArray header(kCfbSectorSize, '\0');
    std::memcpy(header.data(), kSignature, 8);
    Put16(header, 24, 0x003E); // minor version
    Put16(header, 26, 0x0003); // major version 3
    Put16(header, 28, 0xFFFE); // little-endian
    Put16(header, 30, 9);      // 512-byte sectors
    Put16(header, 32, 6);      // 64-byte mini sectors
    Put32(header, 44, fatSectors);
    Put32(header, 48, directorySector);
    Put32(header, 56, 4096); // mini stream cutoff
    Put32(header, 60, kEndOfChain);
    Put32(header, 64, 0);
    Put32(header, 68, difatSectors ? firstDifatSector : kEndOfChain);
    Put32(header, 72, difatSectors);
    // Header slots without a FAT sector must be marked free, as a zero would name sector 0.
    for (quint32 i = 0; i < kHeaderDifatEntries; ++i)
        Put32(header, 76 + int(i) * 4, i < fatSectors ? firstFatSector + i : kFreeSect);
    if (device.write(header) != header.size())
        return false;

    // Stream.
    for (const QByteArray& part : parts) {
        if (!part.isEmpty() && device.write(part) != part.size())
            return false;
    }
    // Fills the last sector and makes up the minimum size: 100 bytes of data get 3996 zeros, 8
    // sectors in all.
    const qint64 padding = qint64(streamSectors) * kCfbSectorSize - dataSize;
    if (padding > 0 && device.write(QByteArray(padding, '\0')) != padding)
        return false;

    // Directory: the root, the stream, two unused entries.
    QByteArray directory;
    // Child 1 is the index of the stream's entry just below. The four 128-byte entries fill
    // exactly one sector.
    directory += DirectoryEntry(QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    directory += DirectoryEntry(streamName, 2, kNoStream, 0, quint32(streamSize));
    directory += DirectoryEntry({}, 0, kNoStream, 0, 0);
    directory += DirectoryEntry({}, 0, kNoStream, 0, 0);
    if (device.write(directory) != directory.size())
        return false;

    // FAT.
    QByteArray fat(qsizetype(fatSectors) * kCfbSectorSize, '\xFF');
    // Each entry holds the number of the sector that follows, so 10 stream sectors store 1 to 9
    // and then the end mark. Entries that are not set keep the 0xFF fill, which equals kFreeSect.
    for (quint32 s = 0; s < streamSectors; ++s)
        Put32(fat, int(s) * 4, s + 1 < streamSectors ? s + 1 : kEndOfChain);
    Put32(fat, int(directorySector) * 4, kEndOfChain);
    for (quint32 s = 0; s < fatSectors; ++s)
        Put32(fat, int(firstFatSector + s) * 4, kFatSect);
    for (quint32 s = 0; s < difatSectors; ++s)
        Put32(fat, int(firstDifatSector + s) * 4, kDifSect);
    if (device.write(fat) != fat.size())
        return false;

    // DIFAT: FAT sectors from the 110th on, 127 a sector, each sector ending
    // with the number of the next one.
    if (difatSectors) {
        QByteArray difat(qsizetype(difatSectors) * kCfbSectorSize, '\xFF');
        // Continues with the first FAT sector that found no place in the header, and runs on
        // across the DIFAT sectors.
        quint32 fatIndex = kHeaderDifatEntries;
        for (quint32 d = 0; d < difatSectors; ++d) {
            const int base = int(d * kCfbSectorSize);
            for (quint32 i = 0; i < kDifatEntriesPerSector && fatIndex < fatSectors; ++i, ++fatIndex)
                Put32(difat, base + int(i) * 4, firstFatSector + fatIndex);
            Put32(difat, base + int(kDifatEntriesPerSector) * 4,
                  d + 1 < difatSectors ? firstDifatSector + d + 1 : kEndOfChain);
        }
        if (device.write(difat) != difat.size())
            return false;
    }
    return true;
}

bool CompoundFileReader::open(const QString& path)
{
    // Drops everything from an earlier file, so one reader can open several in turn. QFile must be
    // closed before it gets a new name.
    file_.close();
    entries_.clear();
    fatSectors_.clear();
    fat_.clear();
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return false;
    // The fields used here lie within the first 512 bytes, even when sectors are 4096 bytes long.
    const QByteArray header = file_.read(512);
    if (header.size() < 512 || !HasCompoundFileSignature(header))
        return false;
    const quint16 shift = Get16(header, 30);
    if (shift != 9 && shift != 12)
        return false;
    sectorSize_ = qint64(1) << shift;
    // Leaves out the header's sector and counts a partial last one: 5632 bytes with 512-byte
    // sectors give 10.
    sectorCount_ = std::max<qint64>(0, (file_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_);
    miniCutoff_ = Get32(header, 56);
    miniFatStart_ = Get32(header, 60);

    // FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
    const quint32 fatCount = Get32(header, 44);
    if (qint64(fatCount) > sectorCount_)
        return false;
    for (quint32 i = 0; i < kHeaderDifatEntries && quint32(fatSectors_.size()) < fatCount; ++i)
        fatSectors_.append(Get32(header, 76 + int(i) * 4));
    quint32 difat = Get32(header, 68);
    const quint32 perDifat = quint32(sectorSize_ / 4) - 1;
    // Ends at a special value, once fatCount numbers are collected, or after as many steps as the
    // file has sectors.
    for (qint64 guard = 0; difat < kDifSect && quint32(fatSectors_.size()) < fatCount && guard < sectorCount_;
         ++guard) {
        QByteArray sector;
        if (!readSector(difat, sector))
            return false;
        for (quint32 i = 0; i < perDifat && quint32(fatSectors_.size()) < fatCount; ++i)
            fatSectors_.append(Get32(sector, qsizetype(i) * 4));
        difat = Get32(sector, qsizetype(perDifat) * 4);
    }

    // The whole FAT in memory.
    fat_.reserve(fatSectors_.size() * int(sectorSize_ / 4));
    // The blocks must be appended in list order, because the position in fat_ is the sector number
    // it describes.
    for (quint32 fatSector : fatSectors_) {
        QByteArray block;
        if (!readSector(fatSector, block))
            return false;
        for (qsizetype at = 0; at + 4 <= block.size(); at += 4)
            fat_.append(Get32(block, at));
    }

    // The directory, following its chain through the FAT.
    quint32 sector = Get32(header, 48);
    for (qint64 guard = 0; sector < kDifSect && guard < sectorCount_; ++guard) {
        QByteArray block;
        // An unreadable directory sector ends the walk but keeps the entries found so far, whereas
        // a bad FAT or DIFAT sector makes open() fail.
        if (!readSector(sector, block))
            break;
        for (qsizetype at = 0; at + 128 <= block.size(); at += 128) {
            Entry entry;
            entry.type = quint8(block[at + 66]);
            const quint16 length = Get16(block, at + 64);
            // A byte length of 22 yields 22 / 2 - 1 = 10 characters. A length outside 2 to 64
            // leaves the name empty.
            if (length >= 2 && length <= 64) {
                for (int i = 0; i < length / 2 - 1; ++i)
                    entry.name.append(QChar(Get16(block, at + i * 2)));
            }
            entry.start = Get32(block, at + 116);
            entry.size = Get32(block, at + 120);
            // The upper half of the size is used only with 4096-byte sectors; otherwise it is
            // ignored.
            if (sectorSize_ == 4096)
                entry.size |= quint64(Get32(block, at + 124)) << 32;
            entries_.append(entry);
        }
        sector = nextSector(sector);
    }
    // The first entry must be the root (type 5), since readStream takes the mini stream's location
    // from it.
    return !entries_.isEmpty() && entries_.first().type == 5;
}

bool CompoundFileReader::readSector(quint32 sector, QByteArray& out) const
{
    // The added 1 skips the header, so sector 0 starts at offset 512 in a file with 512-byte
    // sectors. Widening before the addition avoids a 32-bit wrap.
    if (qint64(sector) >= sectorCount_ || !file_.seek((qint64(sector) + 1) * sectorSize_))
        return false;
    out = file_.read(sectorSize_);
    return out.size() == sectorSize_;
}

quint32 CompoundFileReader::nextSector(quint32 sector) const
{
    // A number beyond the loaded FAT counts as the end of the chain.
    return sector < quint32(fat_.size()) ? fat_[sector] : kEndOfChain;
}

QByteArray CompoundFileReader::readChain(quint32 start, qint64 bytes) const
{
    QByteArray out;
    quint32 sector = start;
    for (qint64 guard = 0; sector < kDifSect && out.size() < bytes && guard < sectorCount_; ++guard) {
        QByteArray block;
        // An unreadable sector discards what was collected, while a chain that ends early returns
        // the shorter data.
        if (!readSector(sector, block))
            return {};
        out.append(block);
        sector = nextSector(sector);
    }
    return out.left(bytes);
}

QStringList CompoundFileReader::entryNames() const
{
    QStringList names;
    for (const Entry& entry : entries_) {
        // Storages (1) and streams (2) are listed; the root and unused entries are not.
        if (entry.type == 1 || entry.type == 2)
            names.append(entry.name);
    }
    return names;
}

qint64 CompoundFileReader::streamSize(const QString& name) const
{
    for (const Entry& entry : entries_) {
        // The cap keeps a huge recorded size positive as qint64, so it cannot be mistaken for the
        // -1 that means "no such stream".
        if (entry.type == 2 && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return qint64(std::min<quint64>(entry.size, quint64(1) << 62));
    }
    return -1;
}

QByteArray CompoundFileReader::readStream(const QString& name, qint64 maxBytes) const
{
    for (const Entry& entry : entries_) {
        if (entry.type != 2 || entry.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const qint64 wanted = qint64(std::min<quint64>(entry.size, quint64(maxBytes)));
        // The stream's full size decides where it lives, not the amount requested: 100 bytes of a
        // 5000-byte stream still come from ordinary sectors when the cutoff is 4096.
        if (entry.size >= miniCutoff_)
            return readChain(entry.start, wanted);

        // A small stream lives in the mini stream: 64-byte sectors inside the
        // root entry's stream, chained by the mini FAT.
        const QByteArray miniStream = readChain(entries_.first().start, qint64(entries_.first().size));
        // The mini FAT's length is not kept, so the size of all sectors serves as an upper limit
        // and the chain's own end stops the read.
        const QByteArray miniFat = readChain(miniFatStart_, qint64(sectorCount_) * sectorSize_);
        QByteArray out;
        quint32 mini = entry.start;
        for (int guard = 0; mini < kDifSect && out.size() < wanted && guard < 1 << 16; ++guard) {
            // Mini sector 3 covers bytes 192 to 255 and so needs a mini stream of at least 256
            // bytes. If it falls outside, the result is empty.
            if (qint64(mini + 1) * 64 > miniStream.size())
                return {};
            out.append(miniStream.mid(qsizetype(mini) * 64, 64));
            // With no mini FAT entry for this sector the chain ends here, and the bytes gathered
            // so far are returned.
            if (qint64(mini + 1) * 4 > miniFat.size())
                break;
            mini = Get32(miniFat, qsizetype(mini) * 4);
        }
        return out.left(wanted);
    }
    return {};
}

} // namespace sheets_detail
