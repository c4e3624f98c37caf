// The message boxes and the file dialog: task-modal, in the tool's own texts.
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QStyle>

#include "qt/qt_controls.h"
#include "qt/qt_platform.h"
#include "qt/qt_text.h"

namespace platform::qt {

namespace {

// Message texts use CR LF line breaks; a label wants LF.
QString MessageText(const std::string& gbk) {
    QString text = ToQString(gbk);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// "name(*.ext)|*.ext|..." to Qt's "name(*.ext)" entries.
QStringList NameFilters(const std::string& gbkFilter) {
    const QStringList parts = ToQString(gbkFilter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts[i].trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns) p = p.trimmed();
        const QString joined = patterns.join(u' ');
        if (name.endsWith(u'(' + joined + u')'))
            filters << name;
        else
            filters << name + QStringLiteral(" (") + joined + u')';
    }
    return filters;
}

// The file dialog of the tool. Saving takes new names but, like opening, only in a folder
// that exists.
class ConfigFileDialog : public QFileDialog {
public:
    explicit ConfigFileDialog(QWidget* parent) : QFileDialog(parent) { setOption(QFileDialog::DontUseNativeDialog); }

    void accept() override {
        if (acceptMode() == QFileDialog::AcceptSave) {
            const QStringList files = selectedFiles();
            if (!files.isEmpty()) {
                const QFileInfo info(files.first());
                if (!info.isDir() && !info.absoluteDir().exists()) {
                    QMessageBox::warning(this, windowTitle(),
                                         QStringLiteral("%1\n路径不存在。\n请检查所给的路径是否正确。")
                                             .arg(QDir::toNativeSeparators(info.absolutePath())));
                    return;
                }
            }
        }
        QFileDialog::accept();
    }
};

// A box is as wide as its text and buttons, which for a short text ("区块1完成擦除", one
// OK button) leaves the window manager too little title bar: it cuts the caption. The
// box is made wide enough for the caption in the title font, beside the title bar's icon
// and buttons (a title bar's height each). Called once the box is set up: a change of
// text or buttons lays the box out afresh.
void KeepCaptionWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int furniture = 4 * box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const QMargins margins = grid->contentsMargins();
    const int width = title.horizontalAdvance(box.windowTitle()) + furniture - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

int QtPlatform::ShowMessageBox(const std::string& text, platform::MessageButtons buttons, const std::string& caption) {
    if (d_->gone) return platform::kAnswerCancel;
    QMessageBox box(d_->window.get());
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(caption.empty() ? QStringLiteral("信息：") : MessageText(caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(MessageText(text));
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setText(QStringLiteral("确定"));
    if (buttons == platform::MessageButtons::OkCancel) {
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        cancel->setText(QStringLiteral("取消"));
        box.setEscapeButton(cancel);
    }
    box.setDefaultButton(ok);
    KeepCaptionWhole(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    return box.clickedButton() == ok ? platform::kAnswerOk : platform::kAnswerCancel;
}

int QtPlatform::ShowFileDialog(ControlId dialog) {
    auto* k = d_->as<DialogAdapter>(dialog);
    if (d_->gone || !k) return 0;
    const bool save = k->saves();
    ConfigFileDialog dlg(d_->window.get());
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dlg.setWindowTitle(save ? QStringLiteral("另存为") : QStringLiteral("打开"));
    const QStringList filters = NameFilters(ui::MainWindow().dialogFilter);
    if (!filters.isEmpty()) dlg.setNameFilters(filters);
    QString suffix = ToQString(k->defaultExtension());
    while (suffix.startsWith(u'.')) suffix.remove(0, 1);
    dlg.setDefaultSuffix(suffix);
    if (!k->fileName().empty()) {
        const QFileInfo proposed(PathToQString(k->fileName()));
        dlg.setDirectory(proposed.absolutePath());
        dlg.selectFile(proposed.fileName());
    }
    dlg.setWindowModality(Qt::ApplicationModal);
    if (dlg.exec() != QDialog::Accepted || d_->gone) return 0;
    const QStringList chosen = dlg.selectedFiles();
    if (chosen.isEmpty()) return 0;
    k->setFileName(PathFromQString(QFileInfo(chosen.first()).absoluteFilePath()));
    return 1;
}

}  // namespace platform::qt
