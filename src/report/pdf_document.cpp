#include "report/pdf_document.h"

#include "report/pdf_canvas.h"
#include "report/pdf_file.h"
#include "report/pdf_resources.h"
#include "report/text_shaping.h"

#include <QDateTime>

namespace report::pdf {

WriteResult WritePdf(const PreparedReport& report, QIODevice& device, const DocumentInfo& info)
{
    PdfFile file(device);
    const int catalogId = file.reserve();
    const int pagesId = file.reserve();
    const int resourcesId = file.reserve();
    PdfResources resources(file);
    TextShapers shapers;
    QByteArray kids;
    for (const PreparedPage& page : report.pages) {
        const QSizeF size = page.sizePx();
        PdfPageCanvas canvas(resources, shapers, size);
        DrawPageItems(canvas, page);
        if (canvas.missedFont())
            return WriteResult::FontNotEmbeddable;
        const int contentId = file.reserve();
        file.writeStream(contentId, {}, canvas.content());
        const int pageId = file.reserve();
        QByteArray dictionary = "<</Type /Page /Parent " + QByteArray::number(pagesId) + " 0 R /MediaBox [0 0 ";
        AppendNumber(dictionary, size.width() * kPointsPerPixel);
        dictionary += ' ';
        AppendNumber(dictionary, size.height() * kPointsPerPixel);
        dictionary += "] /Resources " + QByteArray::number(resourcesId) + " 0 R /Contents "
            + QByteArray::number(contentId) + " 0 R>>";
        file.writeObject(pageId, dictionary);
        kids += QByteArray::number(pageId) + " 0 R ";
        if (!file.ok())
            return WriteResult::Failed;
    }
    resources.write(resourcesId);
    file.writeObject(pagesId, "<</Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(report.pages.size())
                                  + ">>");
    file.writeObject(catalogId, "<</Type /Catalog /Pages " + QByteArray::number(pagesId) + " 0 R>>");
    const int infoId = file.reserve();
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    file.writeObject(infoId, "<</Title " + TextString(info.title) + " /Creator " + TextString(info.creator)
                                 + " /Producer " + TextString(info.creator) + " /CreationDate (D:" + now + ")>>");
    return file.finish(catalogId, infoId) ? WriteResult::Written : WriteResult::Failed;
}

} // namespace report::pdf
