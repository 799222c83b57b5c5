/*
 * Builds Qt's widget file dialogs, runs them modally and returns one path. The open and save
 * functions differ in their accept and file modes; both go through KeepFileDialogFromReadingFiles
 * before Run shows the dialog. All dialogs share one icon provider.
 */
#include "report/file_dialogs.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QStyle>
#include <QMimeDatabase>

namespace {

// Icons and type names from a file's name alone.
class NameOnlyIconProvider : public QAbstractFileIconProvider {
public:
    QIcon icon(IconType type) const override
    {
        return QApplication::style()->standardIcon(type == Folder || type == Drive ? QStyle::SP_DirIcon
                                                   : type == Computer || type == Desktop ? QStyle::SP_DesktopIcon
                                                   : type == Trashcan ? QStyle::SP_TrashIcon
                                                                      : QStyle::SP_FileIcon);
    }
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        // MatchExtension keeps the lookup to the name; the default match mode may open the file to
        // look at its content.
        const QMimeType mime = mimes_.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
        // An extension the MIME database doesn't know gives the default type, shown as a plain
        // file.
        return mime.isDefault() ? QStringLiteral("文件") : mime.comment();
    }

private:
    QMimeDatabase mimes_;
};

NameOnlyIconProvider& SharedProvider()
{
    // QFileDialog doesn't take ownership of its icon provider, so this one has to outlive every
    // dialog.
    static NameOnlyIconProvider provider; // dialogs live on the UI thread only
    return provider;
}

QString Run(QFileDialog& dialog, QString* selectedFilter)
{
    if (fileDialogShownHook)
        fileDialogShownHook(dialog);
    // Cancelling leaves *selectedFilter as the caller set it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void KeepFileDialogFromReadingFiles(QFileDialog& dialog)
{
    // Needed for the next call too: a native dialog ignores the icon provider.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setIconProvider(&SharedProvider());
}

QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    KeepFileDialogFromReadingFiles(dialog);
    return Run(dialog, nullptr);
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& proposal, const QString& filter,
                       QString* selectedFilter)
{
    QFileDialog dialog(parent, caption, proposal, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    KeepFileDialogFromReadingFiles(dialog);
    return Run(dialog, selectedFilter);
}
