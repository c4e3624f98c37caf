// One-line boxes on the real window: pasted or dropped text keeps what stands before its
// first line break, so a code can never carry a line of its own into a file.
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <string>

#include "qt/qt_widgets.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::Property;
using platform::qt::QtPlatform;
using qttest::Gbk;
using qttest::QtRun;

namespace {

// A drag from elsewhere that enters the box and is let go over its end.
void Drop(QLineEdit* box, const QString& text) {
    QMimeData data;
    data.setText(text);
    const QPoint at(box->width() - 2, box->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
}

bool Paste(QLineEdit* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    if (QGuiApplication::clipboard()->text() != text) return false;
    QTest::keySequence(box, QKeySequence::Paste);
    return true;
}

}  // namespace

class CodeBoxTest : public QObject {
    Q_OBJECT
private slots:
    void firstLineOfAText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("no break") << QStringLiteral("12 34") << QStringLiteral("12 34");
        QTest::newRow("CR LF") << QStringLiteral("12\r\n[区块1回路]\r\n34") << QStringLiteral("12");
        QTest::newRow("LF") << QStringLiteral("ab\ncd") << QStringLiteral("ab");
        QTest::newRow("lone CR") << QStringLiteral("ab\rcd") << QStringLiteral("ab");
        QTest::newRow("break first") << QStringLiteral("\n34") << QString();
    }
    void firstLineOfAText() {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(platform::qt::FirstLine(text), line);
    }

    void pastedTextKeepsItsFirstLine() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* code = qobject_cast<QLineEdit*>(p.widget(ui::CodeBox(1)));
        auto* port = qobject_cast<QLineEdit*>(p.widget(ui::PortNumberBox()));
        QVERIFY(code && port);
        if (!Paste(code, QStringLiteral("1f\r\n[区块1回路]\r\n34"))) QSKIP("no clipboard on this platform");
        QCOMPARE(platform::GetText(p, ui::CodeBox(1), Property::EditText), std::string("1F"));

        // The port boxes are one line too, and fold nothing.
        platform::SetText(p, ui::PortNumberBox(), Property::EditText, "");
        QVERIFY(Paste(port, QStringLiteral("com3\n5")));
        QCOMPARE(platform::GetText(p, ui::PortNumberBox(), Property::EditText), std::string("com3"));
    }

    void droppedTextKeepsItsFirstLine() {
        QtRun run;
        QtPlatform& p = run.p();
        auto* code = qobject_cast<QLineEdit*>(p.widget(ui::CodeBox(2)));
        QVERIFY(code);
        QVERIFY(code->acceptDrops());
        platform::SetText(p, ui::CodeBox(2), Property::EditText, "AA");
        Drop(code, QStringLiteral("bb\r\n[区块1回路]\r\n34"));
        QCOMPARE(platform::GetText(p, ui::CodeBox(2), Property::EditText), std::string("AABB"));

        // Nothing before the break: nothing is added.
        Drop(code, QStringLiteral("\r\n34"));
        QCOMPARE(platform::GetText(p, ui::CodeBox(2), Property::EditText), std::string("AABB"));

        // Chinese text stays as it is (only ASCII letters are folded).
        platform::SetText(p, ui::CodeBox(2), Property::EditText, "");
        Drop(code, QStringLiteral("ab区块\n1"));
        QCOMPARE(platform::GetText(p, ui::CodeBox(2), Property::EditText), Gbk(QStringLiteral("AB区块")));
    }
};

QTEST_MAIN(CodeBoxTest)
#include "code_box_test.moc"
