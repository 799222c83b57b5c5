/*
 * Collects the images, opacities and fonts that pages refer to by name and writes them as one
 * dictionary. An image goes into the file as soon as it is first asked for, while opacity states
 * are kept as text and fonts as marks until write. So write has to come after the last page
 * content is made, or names handed out later are missing from the dictionary.
 */
#include "report/pdf_resources.h"

namespace report::pdf {

// Images are recognised by cache key: copies of one QImage share an XObject, but the same picture
// loaded twice is written twice.
QByteArray PdfResources::image(const QImage& source)
{
    if (const auto it = imageNames_.constFind(source.cacheKey()); it != imageNames_.cend())
        return it.value();
    // Colours without their alpha (not premultiplied), the alpha as a soft mask.
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    // An image in an ARGB format gets a mask even if all its pixels are opaque.
    const bool translucent = source.hasAlphaChannel();
    QByteArray pixels, levels;
    pixels.reserve(qsizetype(argb.width()) * argb.height() * 3);
    if (translucent)
        levels.reserve(qsizetype(argb.width()) * argb.height());
    // Samples are packed without row padding, three bytes of colour and one of alpha: a 2 by 2
    // image gives 12 and 4 bytes.
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            pixels.append(char(qRed(line[x])));
            pixels.append(char(qGreen(line[x])));
            pixels.append(char(qBlue(line[x])));
            if (translucent)
                levels.append(char(qAlpha(line[x])));
        }
    }
    const QByteArray size = " /Width " + QByteArray::number(argb.width()) + " /Height " + QByteArray::number(argb.height());
    QByteArray mask;
    if (translucent) {
        // The mask is a separate image object, and its number must be known before the image's own
        // entries can name it.
        const int maskId = file_.reserve();
        file_.writeStream(maskId, "/Type /XObject /Subtype /Image" + size + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                          levels, Deflate::Small);
        mask = " /SMask " + QByteArray::number(maskId) + " 0 R";
    }
    const int id = file_.reserve();
    file_.writeStream(id,
                      "/Type /XObject /Subtype /Image" + size
                          + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true" + mask,
                      pixels, Deflate::Small);
    // Numbered before the insert, so the first image is /Im0. Entries are never removed, which
    // keeps the names distinct.
    const QByteArray name = "/Im" + QByteArray::number(imageNames_.size());
    imageNames_.insert(source.cacheKey(), name);
    xObjects_ += name + ' ' + QByteArray::number(id) + " 0 R ";
    return name;
}

QByteArray PdfResources::opacity(int alpha)
{
    // Clamped before the lookup, so that 300 and 255 share one state.
    alpha = std::clamp(alpha, 0, 255);
    if (const auto it = opacityNames_.constFind(alpha); it != opacityNames_.cend())
        return it.value();
    // The alpha itself makes the name unique: 51 gives "/Op51" with 51 / 255 = 0.2 for both fill
    // (/ca) and stroke (/CA).
    const QByteArray name = "/Op" + QByteArray::number(alpha);
    QByteArray state = "<</Type /ExtGState /ca ";
    AppendNumber(state, alpha / 255.0);
    state += " /CA ";
    AppendNumber(state, alpha / 255.0);
    state += ">>";
    states_ += name + ' ' + state + ' ';
    opacityNames_.insert(alpha, name);
    return name;
}

void PdfResources::write(int id)
{
    // This writes whole objects into the file, so it has to be done before the dictionary object
    // is begun.
    const QByteArray fonts = fonts_.write(file_);
    file_.writeObject(id, "<</ProcSet [/PDF /Text /ImageB /ImageC] /Font <<" + fonts + ">> /XObject <<" + xObjects_
                              + ">> /ExtGState <<" + states_ + ">>>>");
}

} // namespace report::pdf
