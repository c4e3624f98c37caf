// One user's road through the tool in one run: the real window, a real Qt serial port on a
// pseudo-terminal with the module simulator on its far side, real files in the program
// folder. What reaches the wire is compared byte for byte with the frames written out
// below as hex text (not built by the tool's own frame code, so a fault there shows), and
// the pauses between them are measured with tolerances that hold on a loaded machine.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMessageBox>
#include <QProgressBar>
#include <QSerialPort>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "qt/qt_serial.h"
#include "tests/support/dialog_user.h"
#include "tests/support/pty_module.h"
#include "tests/support/qt_harness.h"
#include "ui/definition.h"

using platform::qt::QtPlatform;
using namespace std::chrono_literals;
using platform::ControlId;
using platform::Property;
using qttest::FromGbk;
using qttest::Gbk;
using qttest::QtRun;

namespace {

// ---------------------------------------------------------------- the module's frames

const std::string kSequenceBegin = "FD66666666AAAAAABF";
const std::string kSequenceEnd = "FD66666666AAAABBBF";
std::string AreaBegin(int area) { return "FD66666666AAABA" + std::to_string(area) + "BF"; }
std::string AreaEnd(int area) { return "FD66666666AAABB" + std::to_string(area) + "BF"; }

std::string HexToBytes(const std::string& hex) {
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return bytes;
}

// A frame as the tool must send it, and the command's own pause after it. The sender adds
// one millisecond per hex digit on top, so the nominal gap to the next frame is both.
struct Frame {
    std::string hex;
    int pauseAfterMs = 0;
    bool boxAfter = false;  // a message box lies between this frame and the next
    // Rows of an area write passed over before the next frame: no pause; each moves the
    // progress bar, which the event loop paints later, so a row costs only its reading.
    int skippedRowsAfter = 0;
    int gapAfterMs() const { return static_cast<int>(hex.size()) + pauseAfterMs; }
};

// Allowance per skipped row: reading it takes microseconds; a repaint of the bar there
// and then (1.5 ms on an idle machine, 5 ms on a loaded one) would exceed it.
constexpr double kSkippedRowMs = 0.5;

struct Command {
    QString name;
    std::vector<Frame> frames;
};

std::string Bytes(const Command& c) {
    std::string out;
    for (const Frame& f : c.frames) out += HexToBytes(f.hex);
    return out;
}

// Write of an area whose entries in use are `entries` (entry number and frame; the write
// pauses 100 ms after each), answered OK.
Command AreaWrite(int area, std::vector<std::pair<int, std::string>> entries) {
    Command c{QStringLiteral("write area %1").arg(area), {}};
    c.frames.push_back({kSequenceBegin, 100});
    c.frames.push_back({AreaBegin(area), 100, true});
    int last = 0;
    for (auto& [entry, hex] : entries) {
        c.frames.back().skippedRowsAfter = entry - last - 1;
        c.frames.push_back({std::move(hex), 100});
        last = entry;
    }
    // After the last entry's own pause, 100 ms more before the area's end frame.
    c.frames.back().skippedRowsAfter = ui::kEntriesPerArea - last;
    if (entries.empty())
        c.frames.back().pauseAfterMs = 100;
    else
        c.frames.back().pauseAfterMs += 100;
    c.frames.push_back({AreaEnd(area), 200});
    c.frames.push_back({kSequenceEnd, 100});
    return c;
}

Command Setting(const QString& name, const std::string& frame) {
    return {name, {{kSequenceBegin, 100}, {frame, 100}, {kSequenceEnd, 0}}};
}

double Ms(sim::Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Tolerances for a loaded two-core machine: a pause is never shorter than asked (2 ms for
// timer rounding), and may be late by half again plus 50 ms when the machine is busy.
bool Overdue(double measured, double nominal, double allowance = 0) {
    return measured > nominal * 1.5 + 50 + allowance;
}
bool WithinTolerance(double measured, double nominal, double allowance = 0) {
    return measured >= nominal - 2 && !Overdue(measured, nominal, allowance);
}

// Checks the pauses of one command whose bytes start at `offset`: every gap between frames
// and the whole run from the last message box on. Two clocks are kept for every byte on
// the wire. `arrived` is read after the write, and runs late whenever a thread is not
// scheduled at once: a pause measured from it can look too long, or, when only the end
// of a frame was seen late, too short. `began` is taken by the tool's port right before
// the write and cannot run late, so a pause measured from it is never shorter than the
// one the tool kept. Lower bounds start from `began`; upper bounds from `arrived`.
// Answers what was wrong, or an empty text.
QString CheckPacing(const std::vector<sim::ReceivedByte>& arrived, const std::vector<sim::Clock::time_point>& began,
                    std::size_t offset, const Command& c) {
    std::vector<sim::Clock::time_point> start, end, from;
    std::size_t pos = offset;
    for (const Frame& f : c.frames) {
        const std::size_t n = f.hex.size() / 2;
        if (pos + n > arrived.size() || pos + n > began.size()) return c.name + QStringLiteral(": frames missing");
        start.push_back(arrived[pos].time);
        end.push_back(arrived[pos + n - 1].time);
        from.push_back(began[pos]);
        pos += n;
    }
    QString problems, measuredGaps;
    std::size_t runFrom = 0;
    double runNominal = 0, runAllowance = 0;
    for (std::size_t i = 0; i + 1 < c.frames.size(); ++i) {
        const double measured = Ms(start[i + 1] - end[i]);
        const double atLeast = Ms(start[i + 1] - from[i]);
        const double nominal = c.frames[i].gapAfterMs();
        measuredGaps += QStringLiteral(" %1/%2").arg(measured, 0, 'f', 1).arg(nominal);
        if (atLeast < nominal - 2)
            problems +=
                QStringLiteral(" gap %1 too short (%2 ms from its frame's write)").arg(i).arg(atLeast, 0, 'f', 1);
        if (c.frames[i].boxAfter) {
            // The user's answer takes as long as it takes: only the lower bound holds.
            runFrom = i + 1;
            runNominal = runAllowance = 0;
            continue;
        }
        const double allowance = kSkippedRowMs * c.frames[i].skippedRowsAfter;
        if (Overdue(measured, nominal, allowance)) problems += QStringLiteral(" gap %1 too long").arg(i);
        runNominal += nominal;
        runAllowance += allowance;
    }
    if (runFrom + 1 < c.frames.size()) {
        const double run = Ms(start.back() - start[runFrom]);
        const double atLeast = Ms(start.back() - from[runFrom]);
        measuredGaps += QStringLiteral(" | run %1/%2").arg(run, 0, 'f', 1).arg(runNominal);
        if (atLeast < runNominal - 2) problems += QStringLiteral(" run too short");
        if (Overdue(run, runNominal, runAllowance)) problems += QStringLiteral(" run too long");
    }
    qInfo("%s: gaps measured/nominal ms:%s", qPrintable(c.name), qPrintable(measuredGaps));
    return problems.isEmpty() ? QString()
                              : c.name + QStringLiteral(":") + problems + QStringLiteral(" (") + measuredGaps + u')';
}

// ---------------------------------------------------------------- files

// The value of a key within its section of an INI text (CR LF or LF lines), as stored.
std::optional<std::string> IniValue(const std::string& file, const std::string& section, const std::string& key) {
    bool inSection = false;
    std::size_t pos = 0;
    while (pos < file.size()) {
        std::size_t eol = file.find('\n', pos);
        if (eol == std::string::npos) eol = file.size();
        std::string line = file.substr(pos, eol - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = eol + 1;
        if (!line.empty() && line.front() == '[') {
            inSection = line == "[" + section + "]";
            continue;
        }
        if (inSection && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

const QString kMissing = QStringLiteral("<no such key>");
QString Shown(const std::optional<std::string>& value) { return value ? FromGbk(*value) : kMissing; }

int CountLines(const std::string& file, char first) {
    int n = 0;
    std::size_t pos = 0;
    while (pos < file.size()) {
        if (file[pos] == first) ++n;
        const std::size_t eol = file.find('\n', pos);
        if (eol == std::string::npos) break;
        pos = eol + 1;
    }
    return n;
}

int CountKeyLines(const std::string& file) {
    int n = 0;
    std::size_t pos = 0;
    while (pos < file.size()) {
        std::size_t eol = file.find('\n', pos);
        if (eol == std::string::npos) eol = file.size();
        const std::string line = file.substr(pos, eol - pos);
        if (!line.empty() && line.front() != '[' && line.find('=') != std::string::npos) ++n;
        pos = eol + 1;
    }
    return n;
}

// ---------------------------------------------------------------- the window

ControlId Named(const QString& name) {
    const ControlId id = ui::Find(Gbk(name));
    if (id < 0) qFatal("no control %s", qPrintable(name));
    return id;
}

template <typename W>
W* As(QtPlatform& p, ControlId id) {
    W* w = qobject_cast<W*>(p.widget(id));
    if (!w) qFatal("control %d is not the expected widget", id);
    return w;
}

QString LogText(QtPlatform& p) { return FromGbk(platform::GetText(p, ui::ReceiveLog(), Property::EditText)); }
QString Caption(QtPlatform& p) { return FromGbk(platform::GetText(p, ui::MainWindowId(), Property::WindowTitle)); }

void ShowPage(QtPlatform& p, int page) {
    auto* tabs = As<QTabWidget>(p, ui::Tabs());
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(page).center());
}

void TypeInto(QtPlatform& p, ControlId box, const QString& typed) {
    auto* line = As<QLineEdit>(p, box);
    QTest::mouseClick(line, Qt::LeftButton);
    QTest::keyClicks(line, typed);
}

// A click on a button, after the window has caught up with its repainting as it does
// while the user's hand moves to the button: the first frame's write is then timed by
// itself, not by the paint of a freshly shown page.
void Press(QtPlatform& p, ControlId button) {
    QTest::qWait(50);
    QTest::mouseClick(As<QPushButton>(p, button), Qt::LeftButton);
}

// Answers message boxes by their text, and keeps what they showed (caption | text).
class Boxes {
public:
    void answer(const QString& text, QMessageBox::StandardButton button = QMessageBox::Ok) {
        qttest::AnswerBox(
            text, button, [this](QMessageBox* box) { seen_ << box->windowTitle() + u'|' + box->text(); }, 5000);
    }
    QStringList take() {
        QStringList s = seen_;
        seen_.clear();
        return s;
    }

private:
    QStringList seen_;
};

// Answers the next file dialog the way a user does: the folder typed on the keyboard, the
// Chinese name through the input method, then the dialog's accept button.
struct FileDialogSeen {
    bool answered = false;
    QStringList filters;
    QString suffix;
    bool acceptEnabled = false;
    bool nameBoxFocused = false;
    bool closedByAnswer = false;
};

void AnswerFileDialog(const QString& asciiFolder, const QString& name, FileDialogSeen* seen) {
    qttest::WhenModal<QFileDialog>(
        [=](QFileDialog* dlg) {
            seen->answered = true;
            seen->filters = dlg->nameFilters();
            seen->suffix = dlg->defaultSuffix();
            auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* buttons = dlg->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* accept =
                buttons ? buttons->button(dlg->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                       : QDialogButtonBox::Open)
                        : nullptr;
            if (!edit || !accept) {
                dlg->reject();
                return;
            }
            // The user types where the caret is: the name box has the focus, which is also what
            // makes the dialog drop the folders it picked out on the way down the path.
            QApplication::setActiveWindow(dlg);
            edit->setFocus(Qt::OtherFocusReason);
            seen->nameBoxFocused = edit->hasFocus();
            edit->clear();
            QTest::keyClicks(edit, asciiFolder + u'/');
            QInputMethodEvent ime;
            ime.setCommitString(name);
            QCoreApplication::sendEvent(edit, &ime);
            seen->acceptEnabled = accept->isEnabled();
            if (seen->acceptEnabled) QTest::mouseClick(accept, Qt::LeftButton);
            // Never leave the test hanging in a dialog that did not take the answer.
            seen->closedByAnswer = !dlg->isVisible();
            if (!seen->closedByAnswer) dlg->reject();
        },
        5000);
}

const QString kPrefix = QStringLiteral("QLB控制中心配置程序_V1.3   ");

}  // namespace

// One user's road, step by step: one window for the whole road, started once; each step
// goes on from where the one before left the window, the port, the module and the folder.
// A failing step is named in the report, and the steps after it are skipped, since what
// they would check rests on it.
class EndToEndTest : public QObject {
    Q_OBJECT

    std::unique_ptr<sim::PtyModule> module_;
    std::unique_ptr<sim::PtyDeviceDir> devices_;
    std::unique_ptr<QtRun> run_;
    Boxes boxes_;
    // When the tool's port finished each write, seen from the GUI thread.
    std::vector<sim::ReceivedByte> written_;
    QString folder_, settingsFile_, savedFile_;
    // Each command sent so far with its offset on the wire, what the wire must hold, and
    // what the log must show.
    std::vector<std::pair<std::size_t, Command>> sent_;
    std::string expectedWire_;
    QString expectedLog_;
    const Command writeArea1_ = AreaWrite(1, {{1, "F7F4010C0112AB34"}, {3, "F7F4034000A1B2"}, {41, "F7F4290101FF"}});
    QStringList passed_;  // the steps that passed so far
    bool stepRuns_ = false;

    // The step declared just before `step` ("" for the first).
    QString StepBefore(const QString& step) const {
        QString before;
        const QMetaObject* meta = metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QString name = QString::fromLatin1(meta->method(i).name());
            if (!name.startsWith(QStringLiteral("step"))) continue;
            if (name == step) return before;
            before = name;
        }
        return before;
    }

    sim::PtyModule& module() { return *module_; }
    QtPlatform& p() { return run_->p(); }

    void expectCommand(const Command& c) {
        sent_.emplace_back(expectedWire_.size(), c);
        expectedWire_ += Bytes(c);
    }
    std::string wireSoFar() {
        module().waitForBytes(expectedWire_.size(), 3s);
        std::this_thread::sleep_for(20ms);  // nothing more may follow
        return module().receivedBytes();
    }

    // Presses `button` and answers the file dialog it opens with `name` in the program
    // folder, typed as a user does; the dialog must have taken it.
    void chooseFile(const QString& button, const QString& name, FileDialogSeen* dialog) {
        AnswerFileDialog(folder_, name, dialog);
        Press(p(), Named(button));
        QVERIFY(dialog->answered);
        QVERIFY(dialog->nameBoxFocused);
        QVERIFY2(dialog->acceptEnabled, "the file dialog's button stayed disabled");
        QVERIFY2(dialog->closedByAnswer, "the file dialog did not take the typed name");
    }

private slots:
    void initTestCase() {
        module_ = std::make_unique<sim::PtyModule>();
        devices_ = std::make_unique<sim::PtyDeviceDir>(module().slavePath());
        run_ = std::make_unique<QtRun>(devices_->dirs());
        QObject::connect(p().serialPort(ui::SerialPort())->findChild<QSerialPort*>(), &QSerialPort::bytesWritten,
                         [this](qint64 n) {
                             const auto now = sim::Clock::now();
                             for (qint64 i = 0; i < n; ++i) written_.push_back({now, 0});
                         });
        folder_ = QString::fromStdString(run_->dir());
        settingsFile_ = run_->path(QStringLiteral("配置.qlb"));
        savedFile_ = run_->path(QStringLiteral("客厅.zxqlb"));
    }

    // A step runs only on the road the step before it left: after a failure, and when a
    // step is picked out to run alone, the steps it goes on from have not passed.
    void init() {
        stepRuns_ = false;
        const QString before = StepBefore(QString::fromLatin1(QTest::currentTestFunction()));
        if (!before.isEmpty() && !passed_.contains(before))
            QSKIP(qPrintable(QStringLiteral("it goes on from %1, which did not pass").arg(before)));
        stepRuns_ = true;
    }

    void cleanup() {
        if (stepRuns_ && !QTest::currentTestFailed()) passed_ << QString::fromLatin1(QTest::currentTestFunction());
    }

    void cleanupTestCase() {
        run_.reset();
        devices_.reset();
        module_.reset();
    }

    void step01_startsFreshOnTheGuidePage() {
        QCOMPARE(Caption(p()), kPrefix + folder_ + QStringLiteral("/配置.qlb"));
        QCOMPARE(p().window()->windowTitle(), Caption(p()));
        QCOMPARE(As<QTabWidget>(p(), ui::Tabs())->currentIndex(), 7);
        QCOMPARE(As<QTabWidget>(p(), ui::Tabs())->tabText(7), QStringLiteral("使用说明"));
        QCOMPARE(FromGbk(platform::GetText(p(), ui::StatusBar(), Property::EditText)),
                 QStringLiteral("状态：串口未打开..."));
        QVERIFY(!p().widget(ui::WriteButton(1))->isEnabled());
    }

    void step02_opensThePortFromTheSerialPanel() {
        TypeInto(p(), ui::PortNumberBox(), QStringLiteral("1"));
        TypeInto(p(), ui::BaudRateBox(), QStringLiteral("9600"));
        auto* portButton = As<QPushButton>(p(), ui::PortButton());
        QCOMPARE(portButton->text(), QStringLiteral("启动"));
        QTest::mouseClick(portButton, Qt::LeftButton);
        QCOMPARE(FromGbk(platform::GetText(p(), ui::StatusBar(), Property::EditText)),
                 QStringLiteral("状态：串口号:1,波特率:9600,数据位:8,停止位:1,奇偶效验:假"));
        QCOMPARE(portButton->text(), QStringLiteral("关闭"));
        QVERIFY(p().widget(ui::WriteButton(1))->isEnabled());
        QVERIFY(p().serialPort(ui::SerialPort())->isOpen());
    }

    void step03_typesRowsOfAreas1And7() {
        // Area 1 (switches).
        ShowPage(p(), 0);
        QCOMPARE(As<QTabWidget>(p(), ui::Tabs())->currentIndex(), 0);
        TypeInto(p(), ui::CodeBox(1), QStringLiteral("12ab34"));
        As<QComboBox>(p(), ui::CircuitChoice(1))->setCurrentIndex(12);  // 第12路, state stays 开
        TypeInto(p(), ui::CodeBox(2), QStringLiteral("99"));            // circuit stays 禁用: not sent
        TypeInto(p(), ui::CodeBox(3), QStringLiteral("a1 b2"));
        As<QComboBox>(p(), ui::CircuitChoice(3))->setCurrentIndex(64);  // 第64路
        As<QComboBox>(p(), ui::StateChoice(3))->setCurrentIndex(0);     // 关
        TypeInto(p(), ui::CodeBox(41), QStringLiteral("ff"));
        As<QComboBox>(p(), ui::CircuitChoice(41))->setCurrentIndex(1);
        QCOMPARE(As<QLineEdit>(p(), ui::CodeBox(1))->text(), QStringLiteral("12AB34"));
        QCOMPARE(As<QLineEdit>(p(), ui::CodeBox(3))->text(), QStringLiteral("A1 B2"));
        QCOMPARE(As<QComboBox>(p(), ui::CircuitChoice(3))->currentText(), QStringLiteral("第64路"));

        // Area 7 (scenes).
        ShowPage(p(), 6);
        TypeInto(p(), ui::CodeBox(247), QStringLiteral("c0ffee"));
        QTest::keyClick(p().widget(ui::CircuitChoice(247)), Qt::Key_Down);  // 禁用 -> 0号
        TypeInto(p(), ui::CodeBox(287), QStringLiteral("a5"));
        QTest::keyClick(p().widget(ui::CircuitChoice(287)), Qt::Key_End);  // 31号
        QCOMPARE(As<QLineEdit>(p(), ui::CodeBox(247))->text(), QStringLiteral("C0FFEE"));
        QCOMPARE(As<QComboBox>(p(), ui::CircuitChoice(247))->currentText(), QStringLiteral("0号"));
        QCOMPARE(As<QComboBox>(p(), ui::CircuitChoice(287))->currentText(), QStringLiteral("31号"));
    }

    void step04_writesBothAreasAnsweredOk() {
        ShowPage(p(), 0);
        boxes_.answer(QStringLiteral("确认写入"));
        Press(p(), ui::WriteButton(1));
        QCOMPARE(boxes_.take(), QStringList{QStringLiteral("信息：|确认写入")});
        expectCommand(writeArea1_);
        QCOMPARE(wireSoFar(), expectedWire_);
        expectedLog_ += QStringLiteral("\r\n区块1发送完成！\r\n");
        QCOMPARE(LogText(p()), expectedLog_);
        QCOMPARE(As<QProgressBar>(p(), ui::ProgressBar())->value(), 0);
        QVERIFY(p().widget(ui::WriteButton(1))->isEnabled());

        ShowPage(p(), 6);
        boxes_.answer(QStringLiteral("确认写入"));
        Press(p(), ui::WriteButton(7));
        QCOMPARE(boxes_.take().size(), 1);
        expectCommand(AreaWrite(7, {{1, "F7F4010100C0FFEE"}, {41, "F7F429011FA5"}}));
        QCOMPARE(wireSoFar(), expectedWire_);
        expectedLog_ += QStringLiteral("\r\n区块7发送完成！\r\n");
        QCOMPARE(LogText(p()), expectedLog_);
    }

    void step05_savesTheRowsIntoANewFileNamedWithoutExtension() {
        FileDialogSeen dialog;
        chooseFile(QStringLiteral("按钮004"), QStringLiteral("客厅"), &dialog);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(dialog.suffix, QStringLiteral("zxqlb"));
        QCOMPARE(dialog.filters, QStringList{QStringLiteral("配置文件(*.zxqlb)")});
        QCOMPARE(Caption(p()), kPrefix + savedFile_);
        for (int percent = 10; percent <= 90; percent += 10)
            expectedLog_ += QStringLiteral("\r\n保存%1%\r\n").arg(percent);
        expectedLog_ += QStringLiteral("\r\n保存100%  完成\r\n");
        QCOMPARE(LogText(p()), expectedLog_);

        const std::string file = qttest::FileBytes(savedFile_);
        QVERIFY2(!file.empty(), qPrintable(savedFile_));
        auto value = [&](const char* section, const char* key) {
            return Shown(IniValue(file, Gbk(QString::fromUtf8(section)), Gbk(QString::fromUtf8(key))));
        };
        using V = QString;
        QCOMPARE(value("区块指令1", "数据1"), V("12AB34"));
        QCOMPARE(value("区块指令1", "数据2"), V("99"));
        QCOMPARE(value("区块指令1", "数据3"), V("A1 B2"));
        QCOMPARE(value("区块指令1", "数据4"), V(""));
        QCOMPARE(value("区块指令1", "数据41"), V("FF"));
        QCOMPARE(value("区块指令7", "数据247"), V("C0FFEE"));
        QCOMPARE(value("区块指令7", "数据287"), V("A5"));
        QCOMPARE(value("区块1回路", "回路1"), V("12"));
        QCOMPARE(value("区块1回路", "回路2"), V("0"));
        QCOMPARE(value("区块1回路", "回路3"), V("64"));
        QCOMPARE(value("区块1回路", "回路41"), V("1"));
        QCOMPARE(value("区块7回路", "回路247"), V("1"));
        QCOMPARE(value("区块7回路", "回路287"), V("32"));
        QCOMPARE(value("区块1状态", "状态1"), V("1"));
        QCOMPARE(value("区块1状态", "状态3"), V("0"));
        QCOMPARE(value("区块1状态", "状态41"), V("1"));
        QCOMPARE(value("区块5状态", "状态206"), V("1"));  // area 6's first rows keep area 5's section
        QCOMPARE(value("区块6状态", "状态206"), kMissing);
        QCOMPARE(CountKeyLines(file), 820);
        QCOMPARE(CountLines(file, '['), 20);
    }

    void step06_erasesArea3AfterItsConfirmationWithTheDoneBox() {
        ShowPage(p(), 2);
        boxes_.answer(QStringLiteral("确认擦除区块3"));
        boxes_.answer(QStringLiteral("区块3完成擦除"));
        Press(p(), ui::EraseButton(3));
        QCOMPARE(boxes_.take(),
                 (QStringList{QStringLiteral("确认擦除|确认擦除区块3"), QStringLiteral("完成擦除|区块3完成擦除")}));
        expectCommand(
            {QStringLiteral("erase area 3"), {{kSequenceBegin, 50}, {"FD66666666AAABF3BF", 100}, {kSequenceEnd, 0}}});
        QCOMPARE(wireSoFar(), expectedWire_);
        expectedLog_ += QStringLiteral("\r\n区块3完成擦除！\r\n");
        QCOMPARE(LogText(p()), expectedLog_);
        QCOMPARE(As<QProgressBar>(p(), ui::ProgressBar())->value(), 0);
    }

    void step07_sendsTheFiveModuleSettingsEachExplainedAndAnsweredOk() {
        As<QComboBox>(p(), ui::BusModeChoice())->setCurrentIndex(1);        // 透传模式
        As<QComboBox>(p(), ui::CurtainCountChoice())->setCurrentIndex(12);  // "0C"
        struct Step {
            const char* button;
            const char* explanation;
            std::string frame;
            const char* line;
        };
        const Step steps[] = {
            {"按钮005", "设置后，断电重启生效", "FD66666666960000BF", "\r\n波特率设为9600，重启后生效\r\n"},
            {"按钮8", "手机控制后，总线上的数据由用户自定义或按固定格式透传", "FD66666699CCDD01BF",
             "\r\n总线设为 透传 模式\r\n"},
            {"按钮006", "手机控制之后，总线需要发送多条数据时：数据之间的间隔时间（毫秒）", "FD66666688DDCC1EBF",
             "\r\n总线数据之间的间隔时间设为： 30 毫秒\r\n"},
            {"按钮22", "设置配网时生成窗帘面板的数量", "FD66666688EF020CBF", "\r\n设置添加 12 个窗帘面板\r\n"},
            {"按钮23", "设置配网时生成开关面板的数量", "FD66666688EF0110BF", "\r\n设置添加 16 个开关面板\r\n"},
        };
        for (const Step& s : steps) {
            const QString explanation = QString::fromUtf8(s.explanation);
            boxes_.answer(explanation);
            Press(p(), Named(QString::fromUtf8(s.button)));
            QCOMPARE(boxes_.take(), QStringList{QStringLiteral("信息：|") + explanation});
            expectCommand(Setting(QStringLiteral("setting ") + QString::fromUtf8(s.button), s.frame));
            QCOMPARE(wireSoFar(), expectedWire_);
            expectedLog_ += QString::fromUtf8(s.line);
            QCOMPARE(LogText(p()), expectedLog_);
        }
    }

    void step08_reportsToTheCloudAfterTheKindListWasOpenedAndClosed() {
        auto* kind = As<QComboBox>(p(), ui::ReportKindChoice());
        auto* channel = As<QComboBox>(p(), ui::ReportChannelChoice());
        auto* state = As<QComboBox>(p(), ui::ReportStateChoice());
        QCOMPARE(channel->count(), 0);
        kind->showPopup();
        kind->setCurrentIndex(1);  // 窗帘
        kind->hidePopup();
        QTRY_COMPARE(state->count(), 3);
        QCOMPARE(channel->count(), 65);
        channel->setCurrentIndex(2);  // 第2路
        state->setCurrentIndex(1);    // 停
        auto* report = As<QPushButton>(p(), Named(QStringLiteral("按钮7")));
        QTest::qWait(50);
        QElapsedTimer took;
        took.start();
        QTest::mouseClick(report, Qt::LeftButton);
        const qint64 reportMs = took.elapsed();
        // One frame alone: its 12 ms and the report's 100 ms pause are the whole command.
        QVERIFY2(WithinTolerance(double(reportMs), 112), qPrintable(QString::number(reportMs)));
        expectCommand({QStringLiteral("cloud report"), {{"F1F2020201BF", 100}}});
        QCOMPARE(wireSoFar(), expectedWire_);
        expectedLog_ += QStringLiteral("\r\n上报 第2路窗帘为 停 到云端\r\n");
        QCOMPARE(LogText(p()), expectedLog_);
    }

    void step09_showsThePanelReplyOfTheModule() {
        QVERIFY(module().send("\x01\x77\x88\x03"));
        expectedLog_ += QStringLiteral("01 77 88 03 \r\n面板地址为：01\r\n面板按键模式为：固定AB码\r\n");
        QTRY_COMPARE(LogText(p()), expectedLog_);
    }

    // Everything so far, in order, with its pacing.
    void step10_sentEveryCommandSoFarInOrderAndPacedAsDue() {
        const std::vector<sim::ReceivedByte> rx = module().received();
        QCOMPARE(rx.size(), expectedWire_.size());
        QCOMPARE(written_.size(), expectedWire_.size());
        // Both clocks read after the write: the simulator when its reader thread got the
        // bytes, the tool's side when its port reported them written. Either can run late
        // on a loaded machine (a thread not scheduled at once, a page still being painted);
        // neither can run early, so the earlier of the two is the closer to the write.
        std::vector<sim::ReceivedByte> sentAt = rx;
        for (std::size_t i = 0; i < sentAt.size(); ++i) sentAt[i].time = std::min(rx[i].time, written_[i].time);
        QCOMPARE(run_->writesBegan.size(), expectedWire_.size());
        for (const auto& [offset, command] : sent_) {
            const QString problem = CheckPacing(sentAt, run_->writesBegan, offset, command);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        module().clearReceived();
    }

    void step11_closingTheWindowInAWritesPauseStopsTheWrite() {
        QtPlatform& p = this->p();
        ShowPage(p, 0);
        sim::Clock::time_point closedAt{};
        const std::size_t writesBefore = run_->writesBegan.size();
        QString logAtClose;
        bool closed = false;
        qttest::AnswerBox(
            QStringLiteral("确认写入"), QMessageBox::Ok,
            [&](QMessageBox*) {
                // Entry 1 goes out at once, entry 3 about 116 ms later: 150 ms falls in the
                // pause after entry 3.
                QTimer::singleShot(150, p.window(), [&] {
                    closedAt = sim::Clock::now();
                    p.window()->close();
                    logAtClose = LogText(p);
                    closed = true;
                });
            },
            5000);
        Press(p, ui::WriteButton(1));
        QTRY_VERIFY(closed);
        QVERIFY(!p.windowAlive());
        QTest::qWait(400);  // whatever the write still had to send would come now

        const std::string got = module().receivedBytes();
        const std::string full = Bytes(writeArea1_);
        QVERIFY2(full.compare(0, got.size(), got) == 0, "the interrupted write sent other bytes");
        // It got past its confirmation and its first entry, and never reached its end.
        QVERIFY(got.size() >= HexToBytes(kSequenceBegin + AreaBegin(1) + writeArea1_.frames[2].hex).size());
        QVERIFY(got.find(HexToBytes(AreaEnd(1))) == std::string::npos);
        std::size_t boundary = 0;
        bool atBoundary = got.empty();
        for (const Frame& f : writeArea1_.frames) {
            boundary += f.hex.size() / 2;
            atBoundary = atBoundary || boundary == got.size();
        }
        QVERIFY2(atBoundary, "a frame was cut");
        qInfo("interrupted write: %zu bytes out before the close", got.size());
        // Taken before each write, so a late thread cannot push one past the close.
        QCOMPARE(run_->writesBegan.size() - writesBefore, got.size());
        for (std::size_t i = writesBefore; i < run_->writesBegan.size(); ++i)
            QVERIFY2(run_->writesBegan[i] < closedAt, "a byte was written after the window closed");
        // The stopped command touched nothing: no end line, the buttons it disabled stay so.
        QCOMPARE(LogText(p), logAtClose);
        QCOMPARE(LogText(p), expectedLog_);
        QVERIFY(!p.widget(ui::WriteButton(1))->isEnabled());
        module().clearReceived();

        const std::string settings = qttest::FileBytes(settingsFile_);
        QCOMPARE(Shown(IniValue(settings, Gbk(QStringLiteral("串口配置")), Gbk(QStringLiteral("端口号")))),
                 QStringLiteral("1"));
        QCOMPARE(Shown(IniValue(settings, Gbk(QStringLiteral("串口配置")), Gbk(QStringLiteral("波特率")))),
                 QStringLiteral("9600"));
        // The learning data went to the chosen file only.
        QVERIFY(settings.find(Gbk(QStringLiteral("区块"))) == std::string::npos);
    }

    void step12_secondStartOnTheSameFolderHasTheSettingsOfTheLastRun() {
        run_->restart();
        QCOMPARE(Caption(p()), kPrefix + folder_ + QStringLiteral("/配置.qlb"));
        QCOMPARE(As<QLineEdit>(p(), ui::PortNumberBox())->text(), QStringLiteral("1"));
        QCOMPARE(As<QLineEdit>(p(), ui::BaudRateBox())->text(), QStringLiteral("9600"));
        QCOMPARE(As<QTabWidget>(p(), ui::Tabs())->currentIndex(), 7);
        QCOMPARE(As<QLineEdit>(p(), ui::CodeBox(1))->text(), QString());  // nothing loaded at start
        QVERIFY(!p().serialPort(ui::SerialPort())->isOpen());
    }

    void step13_opensTheSavedFileWithEveryRowAsItWasTyped() {
        FileDialogSeen dialog;
        chooseFile(QStringLiteral("按钮003"), QStringLiteral("客厅.zxqlb"), &dialog);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(Caption(p()), kPrefix + savedFile_);
        QString loaded;
        for (int percent = 10; percent <= 90; percent += 10) loaded += QStringLiteral("\r\n载入%1%\r\n").arg(percent);
        loaded += QStringLiteral("\r\n载入100%  完成\r\n");
        QCOMPARE(LogText(p()), loaded);

        auto code = [&](int row) { return As<QLineEdit>(p(), ui::CodeBox(row))->text(); };
        auto circuit = [&](int row) { return As<QComboBox>(p(), ui::CircuitChoice(row))->currentIndex(); };
        auto state = [&](int row) { return As<QComboBox>(p(), ui::StateChoice(row))->currentIndex(); };
        QCOMPARE(code(1), QStringLiteral("12AB34"));
        QCOMPARE(circuit(1), 12);
        QCOMPARE(state(1), 1);
        QCOMPARE(code(2), QStringLiteral("99"));
        QCOMPARE(circuit(2), 0);
        QCOMPARE(code(3), QStringLiteral("A1 B2"));
        QCOMPARE(circuit(3), 64);
        QCOMPARE(state(3), 0);
        QCOMPARE(code(4), QString());
        QCOMPARE(code(41), QStringLiteral("FF"));
        QCOMPARE(circuit(41), 1);
        QCOMPARE(code(247), QStringLiteral("C0FFEE"));
        QCOMPARE(circuit(247), 1);
        QCOMPARE(code(287), QStringLiteral("A5"));
        QCOMPARE(circuit(287), 32);
        // Nothing of all that reached the module.
        QCOMPARE(module().receivedBytes().size(), std::size_t(0));
    }
};

QTEST_MAIN(EndToEndTest)
#include "end_to_end_test.moc"
