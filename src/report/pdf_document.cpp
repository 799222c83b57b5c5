/*
 * Assembles prepared pages into a complete PDF: each page is drawn into a content stream and
 * written at once, while fonts, page tree and catalog follow in finish(). Object numbers for those
 * shared parts are reserved at the start, so pages can refer to them before they exist. The state
 * keeps one result for the whole document; after the first failure addPages writes no more pages
 * and finish() only returns that result.
 */
#include "report/pdf_document.h"

#include "report/pdf_canvas.h"
#include "report/pdf_file.h"
#include "report/pdf_resources.h"
#include "report/text_shaping.h"

#include <QDateTime>

namespace report::pdf {

// Members are initialised in the order they are declared, not in the order of the list above them:
// file has to come before the ids reserved from it and before the resources that write to it.
struct PdfWriter::State {
    State(QIODevice& device, const DocumentInfo& documentInfo)
        : file(device), info(documentInfo), catalogId(file.reserve()), pagesId(file.reserve()),
          resourcesId(file.reserve()), resources(file)
    {
    }

    PdfFile file;
    DocumentInfo info;
    int catalogId;
    int pagesId;
    int resourcesId;
    PdfResources resources;
    TextShapers shapers;
    QByteArray kids;
    std::string content; // of the page being written, kept for the next one
    int pages = 0;
    WriteResult result = WriteResult::Written;
};

PdfWriter::PdfWriter(QIODevice& device, const DocumentInfo& info) : state_(std::make_unique<State>(device, info)) {}

PdfWriter::~PdfWriter() = default;

int PdfWriter::pageCount() const { return state_->pages; }

WriteResult PdfWriter::addPages(const PreparedReport& report)
{
    State& s = *state_;
    for (const PreparedPage& page : report.pages) {
        if (s.result != WriteResult::Written)
            break;
        const QSizeF size = page.sizePx();
        PdfPageCanvas canvas(s.resources, s.shapers, size, s.content);
        DrawPageItems(canvas, page);
        // Checked before anything of this page is written, so a page with missing text never
        // enters the page tree.
        if (canvas.missedFont()) {
            s.result = WriteResult::FontNotEmbeddable;
            break;
        }
        const int contentId = s.file.reserve();
        s.file.writeStream(contentId, {}, canvas.content());
        const int pageId = s.file.reserve();
        // One entry a line, as QPdfWriter writes them (page counters look for "/Type /Page" at a line's end).
        QByteArray dictionary = "<</Type /Page\n/Parent " + QByteArray::number(s.pagesId) + " 0 R\n/MediaBox [0 0 ";
        // The media box is in points, the page size in pixels; the factor has to agree with the
        // scale the canvas writes at the top of its content.
        AppendNumber(dictionary, size.width() * kPointsPerPixel);
        dictionary += ' ';
        AppendNumber(dictionary, size.height() * kPointsPerPixel);
        dictionary += "]\n/Resources " + QByteArray::number(s.resourcesId) + " 0 R\n/Contents "
            + QByteArray::number(contentId) + " 0 R\n>>";
        s.file.writeObject(pageId, dictionary);
        s.kids += QByteArray::number(pageId) + " 0 R ";
        ++s.pages;
        // The device is asked once per page, so a refused write stops the loop before the next
        // page is drawn.
        if (!s.file.ok())
            s.result = WriteResult::Failed;
    }
    return s.result;
}

WriteResult PdfWriter::finish()
{
    State& s = *state_;
    if (s.result != WriteResult::Written)
        return s.result;
    // Has to wait for the last page, because drawing is what tells the fonts which glyphs are
    // used. All pages share this one dictionary.
    s.resources.write(s.resourcesId);
    s.file.writeObject(s.pagesId,
                       "<</Type /Pages /Kids [" + s.kids + "] /Count " + QByteArray::number(s.pages) + ">>");
    s.file.writeObject(s.catalogId, "<</Type /Catalog /Pages " + QByteArray::number(s.pagesId) + " 0 R>>");
    const int infoId = s.file.reserve();
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    s.file.writeObject(infoId, "<</Title " + TextString(s.info.title) + " /Creator " + TextString(s.info.creator)
                                   + " /Producer " + TextString(s.info.creator) + " /CreationDate (D:" + now + ")>>");
    s.result = s.file.finish(s.catalogId, infoId) ? WriteResult::Written : WriteResult::Failed;
    return s.result;
}

WriteResult WritePdf(const PreparedReport& report, QIODevice& device, const DocumentInfo& info)
{
    PdfWriter writer(device, info);
    // The result can be ignored here, since finish() returns the same failure.
    writer.addPages(report);
    return writer.finish();
}

} // namespace report::pdf
