#include "ui/app/login_dialog.h"

#include "core/admin/date_forms.h"
#include "core/admin/text_index_upkeep.h"
#include "core/admin/unique_codes.h"
#include "core/admin/upgrade_database.h"
#include "core/auth/workstation_token.h"
#include "ui/app/server_settings_dialog.h"
#include "ui/state/app.h"
#include "ui/common/background.h"
#include "ui/common/desktop_compositing.h"
#include "ui/common/message_boxes.h"
#include "ui/common/wait_window.h"
#include "ui/master/lookup_box.h"
#include "ui/master/lookup_frames.h"
#include "ui/common/ui_texts.h"

#include <QApplication>
#include <QBitmap>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kShadow = 12;       // room around the panel for the drop shadow, when the desktop shows it
constexpr int kRadius = 2;        // corner radius of the panel
constexpr int kHeaderHeight = 96; // the coloured band with the program name

const QColor kHeaderTop(0x2A, 0x6F, 0xC9);
const QColor kHeaderBottom(0x1E, 0x5A, 0xA8);

// What the password box shows while a remembered login stands in for the password.
const QString kRememberedStandIn(8, u'*');

const QString kUpgradingText = QStringLiteral("正在升级数据，请稍候......");
const QString kLoggingInText = QStringLiteral("正在登陆系统，请稍候......");

// Return is the main key, Enter the one on the number pad; both must count.
bool IsEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// The mode decides the parent, the controls that can be used and whether preparation runs. The
// controls must exist before the Unlock branch fills and disables some of them.
LoginDialog::LoginDialog(int mode, QWidget* parent)
    : QDialog(mode == StartUp ? nullptr : parent, Qt::Dialog | Qt::FramelessWindowHint)
    , mode_(mode)
    , shadow_(DesktopShowsTranslucentWindows() ? kShadow : 0)
    , configFolder_(UserConfigFolder())
{
    // Cleared in each mode, Unlock included, so a dialog that closes without a successful login
    // leaves it false. The other session fields stay, and Unlock reads the operator's name from
    // them below.
    App().session.loggedIn = false;
    setObjectName(QStringLiteral("TFrm_Clt_LoginUser"));
    // The shadow needs a desktop that blends translucent pixels; elsewhere they
    // would show as a black frame, so the panel fills the window and the
    // window itself gets the rounded corners.
    if (shadow_ > 0)
        setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    // Default boxes; a hook set later replaces them, and the rest of the dialog reaches them
    // through askQuestion and showInfo.
    ask_ = [this](const QString& text) { return AskQuestion(text, this); };
    inform_ = [this](const QString& text) { ShowInfo(text, this); };
    buildControls();

    if (mode_ == Unlock) {
        setWindowTitle(QStringLiteral("离开锁定"));
        operatorBox_->setText(App().session.operatorName);
        // Unlocking is for the operator who is already at work, so the name cannot be changed. As
        // prepare() does not run in this mode, no token is loaded and the password must be typed.
        operatorBox_->setEnabled(false);
        rememberBox_->setEnabled(false);
    } else {
        setWindowTitle(QStringLiteral("系统登陆"));
    }
    caption_->setText(windowTitle());
}

QString LoginDialog::VersionLabelText()
{
    return App().facts.versionLabel();
}

// Creates the widgets, lays them out inside the shadow margin, fixes the window size and then
// connects signals and event filters. It relies on mode_ and shadow_, which the initialiser list
// has already set.
void LoginDialog::buildControls()
{
    QFont base = font();
    base.setPointSize(10);
    setFont(base);

    auto* title = new QLabel(App().facts.productTitle, this);
    title->setObjectName(QStringLiteral("LB_Title"));
    QFont titleFont = base;
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white;"));
    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("LB_Caption"));
    QFont captionFont = base;
    captionFont.setPointSize(11);
    caption_->setFont(captionFont);
    caption_->setStyleSheet(QStringLiteral("color: #DCE8F8;"));

    auto* operatorLabel = new QLabel(QStringLiteral("操作员："), this);
    operatorBox_ = new LookupBox(this);
    operatorBox_->setObjectName(QStringLiteral("Box_LoginUser"));
    operatorBox_->setToolTip(QStringLiteral("请选择操作员"));
    operatorBox_->setPlaceholderText(QStringLiteral("请选择操作员"));
    // The operator picker is built when it first drops down, not before the
    // window shows: it holds a grid of its own.
    connect(operatorBox_, &LookupBox::dropDownRequested, this, [this] {
        if (!operatorLookup_)
            operatorLookup_ = new RecordLookupFrame(this);
        DropDownLookup(*operatorLookup_,
                       HeaderLookup(operatorBox_, StaffLookup(StaffRole::Operator)),
                       operatorBox_);
    });
    operatorBox_->setMinimumHeight(30);
    operatorLabel->setBuddy(operatorBox_);

    auto* passwordLabel = new QLabel(QStringLiteral("密　码："), this);
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName(QStringLiteral("MaskEdit1"));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    passwordEdit_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    passwordEdit_->setToolTip(QStringLiteral("请输入密码"));
    passwordEdit_->setPlaceholderText(QStringLiteral("请输入密码"));
    passwordEdit_->setMinimumHeight(30);
    passwordLabel->setBuddy(passwordEdit_);

    rememberBox_ = new QCheckBox(QStringLiteral("记住密码"), this);
    rememberBox_->setObjectName(QStringLiteral("CheckBox1"));

    loginButton_ = new QPushButton(QStringLiteral("登陆(&O)"), this);
    loginButton_->setObjectName(QStringLiteral("BitBtn1"));
    cancelButton_ = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancelButton_->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton* b : {loginButton_, cancelButton_}) {
        // QDialog would otherwise let Enter press one of these buttons by itself. Here eventFilter
        // decides what Enter does: from the name it moves to the password, from the password it
        // clicks the login button.
        b->setAutoDefault(false);
        b->setMinimumSize(96, 32);
    }
    loginButton_->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #1E5AA8; border: 1px solid #174A8C; border-radius: 2px; }"
        "QPushButton:hover { background: #2A6FC9; } QPushButton:pressed { background: #174A8C; }"
        "QPushButton:focus { border: 1px solid #0B2E5C; }"));

    versionLabel_ = new QLabel(VersionLabelText(), this);
    versionLabel_->setObjectName(QStringLiteral("LB_Ver"));
    versionLabel_->setCursor(Qt::PointingHandCursor);
    versionLabel_->setStyleSheet(QStringLiteral("color: #808080;"));
    urlLabel_ = new QLabel(this);
    urlLabel_->setObjectName(QStringLiteral("LB_OfficialURL"));
    // The address is placed inside a quoted HTML attribute, so it is escaped; a quote or ampersand
    // in it would otherwise break the link.
    urlLabel_->setText(QStringLiteral("<a href=\"%1\" style=\"color:#1E5AA8; text-decoration:none;\">官方网站</a>")
                           .arg(App().settings.webSite.toHtmlEscaped()));
    urlLabel_->setOpenExternalLinks(true);
    urlLabel_->setToolTip(App().settings.webSite);
    // Which server this workstation works on is set before anyone logs in.
    QLabel* serverLabel = nullptr;
    if (mode_ == StartUp) {
        serverLabel = new QLabel(
            QStringLiteral("<a href=\"server\" style=\"color:#1E5AA8; text-decoration:none;\">数据库服务器</a>"), this);
        serverLabel->setObjectName(QStringLiteral("LB_Server"));
        serverLabel->setToolTip(QStringLiteral("设置几台电脑共用的 PostgreSQL 数据库服务器"));
        // The href is just a word that makes the text clickable. External links stay off for this
        // label, so the click arrives as linkActivated and opens the settings dialog.
        connect(serverLabel, &QLabel::linkActivated, this, [this] { ShowServerSettings(this); });
    }

    auto* header = new QVBoxLayout;
    header->setContentsMargins(28, 20, 28, 0);
    header->setSpacing(6);
    header->addWidget(title);
    header->addWidget(caption_);
    header->addStretch(1);

    auto* form = new QGridLayout;
    form->setContentsMargins(48, 22, 48, 0);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(12);
    form->addWidget(operatorLabel, 0, 0);
    form->addWidget(operatorBox_, 0, 1);
    form->addWidget(passwordLabel, 1, 0);
    form->addWidget(passwordEdit_, 1, 1);
    form->addWidget(rememberBox_, 2, 1);
    form->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(48, 14, 48, 0);
    buttons->addStretch(1);
    buttons->addWidget(loginButton_);
    buttons->addSpacing(12);
    buttons->addWidget(cancelButton_);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 0, 16, 10);
    footer->addWidget(versionLabel_);
    footer->addStretch(1);
    // serverLabel is null outside start-up mode, and the footer then leaves out the label and its
    // gap.
    if (serverLabel) {
        footer->addWidget(serverLabel);
        footer->addSpacing(12);
    }
    footer->addWidget(urlLabel_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(shadow_, shadow_, shadow_, shadow_);
    outer->setSpacing(0);
    auto* headerHolder = new QWidget(this);
    headerHolder->setFixedHeight(kHeaderHeight);
    // Setting the layout also moves the title and caption labels, created as children of the
    // dialog, into the holder.
    headerHolder->setLayout(header);
    // Lets presses on the coloured band fall through to the dialog, whose mouse handlers move the
    // window.
    headerHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(headerHolder);
    outer->addLayout(form);
    outer->addLayout(buttons);
    outer->addStretch(1);
    outer->addLayout(footer);

    // The panel itself keeps the same size in both cases: 440 by 340 without a shadow, and a
    // window of 464 by 364 with a 12 pixel shadow on each side.
    setFixedSize(440 + 2 * shadow_, 340 + 2 * shadow_);
    if (shadow_ == 0) {
        // In a mask, color1 pixels stay visible and color0 pixels are cut away, so just the
        // rounded rectangle remains. The size must be fixed before this, because the bitmap takes
        // it over.
        QBitmap corners(size());
        corners.fill(Qt::color0);
        QPainter p(&corners);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::color1);
        p.drawRoundedRect(rect(), kRadius, kRadius);
        p.end();
        setMask(corners);
    }

    connect(loginButton_, &QPushButton::clicked, this, &LoginDialog::login);
    connect(cancelButton_, &QPushButton::clicked, this, &LoginDialog::cancel);
    // textChanged also reports names set by code, such as a pick from the list. The comparison is
    // trimmed like the name in login(), so a trailing space does not cost the remembered password.
    connect(operatorBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (rememberedActive_ && text.trimmed() != remembered_.name)
            dropRememberedPassword();
    });
    connect(passwordEdit_, &QLineEdit::textEdited, this, [this] {
        if (rememberedActive_)
            dropRememberedPassword();
    });
    operatorBox_->installEventFilter(this);
    passwordEdit_->installEventFilter(this);
    versionLabel_->installEventFilter(this);
}

// Centres the window and starts preparation on the first show. Unlock has nothing to prepare and
// reports ready at once.
void LoginDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // With a screen area of 1920 by 1040 at the origin and a window of 464 by 364, the centres
    // (959, 519) and (231, 181) give the position (728, 338).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (mode_ == Unlock) {
        prepared_ = true;
        passwordEdit_->setFocus();
        emit prepared();
        return;
    }
    // The window paints first, already closed to input; its wait window and
    // the work follow right after that first paint.
    if (!prepared_ && !preparing_ && !prepareAfterPaint_) {
        prepareAfterPaint_ = true;
        setEnabled(false);
        // A window the desktop does not expose (minimised at once) still prepares.
        QTimer::singleShot(250, this, &LoginDialog::prepareAfterFirstPaint);
    }
}

// Reached from the paint event and from the fallback timer, whichever fires first. That call
// clears the flag, and later ones return without effect.
void LoginDialog::prepareAfterFirstPaint()
{
    if (!prepareAfterPaint_)
        return;
    prepareAfterPaint_ = false;
    if (!prepared_ && !preparing_)
        prepare();
}

// Start-up and change of operator: bring the database up to date (start-up
// only), then list the operators and read the remembered login.
void LoginDialog::prepare()
{
    preparing_ = true;
    const bool upgrade = mode_ == StartUp;
    auto remembered = std::make_shared<RememberedLogin>();
    auto renamedNotice = std::make_shared<QString>();
    auto untrusted = std::make_shared<bool>(false);
    QPointer<LoginDialog> self(this);
    runOwnTask(
        upgrade ? kUpgradingText : kLoadingText,
        [self, upgrade, remembered, renamedNotice, untrusted, database = App().database,
         facts = App().facts, configFolder = configFolder_,
         gate = upgradeGate_] {
            // The gate runs before the first write. With no gate set the work goes on; a false
            // answer also skips reading the remembered login.
            if (upgrade && gate && !gate()) {
                *untrusted = true; // the start ends with the reason; nothing is written
                return;
            }
            // The upkeep of the folder's own files: their upgrade scripts, what
            // older files lack (normal dates, unique codes, the text index). A
            // server's schema is made whole by veltrim-cli server init or migrate.
            if (upgrade && !database.onServer()) {
                UpgradeDatabase(database, facts);
                NormaliseStoredDates(database);
                *renamedNotice = EnsureUniqueCodes(database, QStringLiteral("系统")).outcome.message();
                // Without the index the searches read the rows as before; the next start tries again.
                (void)EnsureTextIndex(database);
                // Widgets may be touched only on the UI thread, so the change of the wait text is
                // handed over to it.
                RunOnUiThread([&] {
                    if (self)
                        WaitWindowFor(self.data())->setContentText(kLoadingText);
                });
            }
            *remembered = ReadRememberedLogin(database, configFolder);
        },
        [self, remembered, renamedNotice, untrusted] {
            if (*untrusted) {
                // done() closes the dialog without the cancel question that reject() would ask.
                // exitRequested_ stays false, since the operator did not choose to leave.
                self->done(QDialog::Rejected);
                return;
            }
            // Said once: the next start finds the codes unique.
            if (!renamedNotice->isEmpty())
                self->showInfo(*renamedNotice);
            // The fields are filled while preparing_ is still true, so login() and cancel() cannot
            // act on a half-filled form.
            self->applyRemembered(*remembered);
            self->preparing_ = false;
            self->prepared_ = true;
            if (self->operatorBox_->text().isEmpty())
                self->operatorBox_->setFocus();
            else
                self->passwordEdit_->setFocus();
            // Emitted last, so a listener finds isPrepared() true, the fields filled and the focus
            // set.
            emit self->prepared();
        });
}

void LoginDialog::applyRemembered(const RememberedLogin& remembered)
{
    if (remembered.name.isEmpty())
        return;
    // The name goes in before rememberedActive_ is set; the textChanged handler therefore has
    // nothing to discard yet.
    operatorBox_->setText(remembered.name);
    if (!remembered.token.isEmpty()) {
        remembered_ = remembered;
        rememberedActive_ = true;
        passwordEdit_->setText(kRememberedStandIn);
    }
    rememberBox_->setChecked(true);
}

// Forgets the token held by this dialog and empties the box. What is stored on the workstation is
// left alone; login() rewrites or removes that after a successful login.
void LoginDialog::dropRememberedPassword()
{
    rememberedActive_ = false;
    remembered_ = {};
    passwordEdit_->clear();
}

// Collects the input on the UI thread, checks it in a task and takes over the session if the
// answer is good. A refusal leaves the dialog open for another try.
void LoginDialog::login()
{
    if (!isEnabled() || preparing_)
        return;
    const QString name = operatorBox_->text().trimmed();
    if (name.isEmpty()) {
        showInfo(QStringLiteral("操作员不能为空，请重新选择！"));
        operatorBox_->setFocus();
        return;
    }
    // The token counts only for the name it was stored with; for another name the text of the
    // password box is used.
    const bool useToken = rememberedActive_ && name == remembered_.name;
    const QString secret = useToken ? remembered_.token : passwordEdit_->text();
    // The remembered login is only written at start-up and change of operator.
    const bool writeRemembered = mode_ != Unlock;
    const bool remember = rememberBox_->isChecked();

    // Starts as refused, so the session is not taken over unless the check has replaced this with
    // an accepted answer.
    auto answer = std::make_shared<Outcome>(Outcome::refused(kLoginFailedMessage));
    // The check fills a session of its own, so a refused login changes nothing in the
    // application's session.
    auto session = std::make_shared<Session>();
    QPointer<LoginDialog> self(this);
    runOwnTask(
        kLoggingInText,
        [db = App().database, name, secret, useToken, writeRemembered, remember, answer, session, configFolder = configFolder_] {
            *answer = useToken ? LoginWithRememberedToken(db, name, secret, *session) : CheckLogin(db, name, secret, *session);
            if (answer->isOk() && writeRemembered) {
                try {
                    // The login stands either way; a token that could not be
                    // kept or dropped is logged, and the next login asks again.
                    if (remember)
                        static_cast<void>(RememberLogin(db, name, configFolder));
                    else
                        static_cast<void>(ForgetRememberedLogin(db, configFolder));
                } catch (...) {
                }
            }
        },
        [self, useToken, answer, session] {
            if (!answer->isOk()) {
                // A remembered login that no longer works must be replaced by the password.
                if (useToken)
                    self->dropRememberedPassword();
                self->showInfo(answer->message());
                self->passwordEdit_->setFocus();
                // The rejected password is selected, so the next typed character replaces it.
                self->passwordEdit_->selectAll();
                return;
            }
            App().session = *session;
            // Set after the copy, which would otherwise overwrite it.
            App().session.loggedIn = true;
            self->QDialog::accept();
        });
}

// Asks before leaving. The base class's reject() is called by name because the dialog's own
// reject() leads back here and would ask without end.
void LoginDialog::cancel()
{
    if (!isEnabled() || preparing_)
        return;
    const QString question = mode_ == ChangeOperator ? QStringLiteral("是否确定取消更换操作员？")
                                                     : QStringLiteral("是否确定退出系统？");
    if (!askQuestion(question))
        return;
    // Giving up a change of operator is no wish to leave the program; cancelling at start-up or at
    // the unlock is.
    exitRequested_ = mode_ != ChangeOperator;
    QDialog::reject();
}

void LoginDialog::reject()
{
    cancel();
}

// The dialog shows its own wait window (it runs before the main window exists).
void LoginDialog::runOwnTask(const QString& text, std::function<void()> work, std::function<void()> done)
{
    // The search is limited to direct children, so a wait window inside a child dialog is not
    // mistaken for this one.
    if (!findChild<WaitWindow*>(QString(), Qt::FindDirectChildrenOnly))
        new WaitWindow(this);
    QPointer<LoginDialog> self(this);
    RunTask(this, text, std::move(work), [self, done = std::move(done)] {
        // The wait window is shared by overlapping tasks and goes when none is running any more.
        if (auto* own = self->findChild<WaitWindow*>(QString(), Qt::FindDirectChildrenOnly);
            own && own->runningTasks() == 0)
            own->deleteLater();
        done();
    });
}

// Without a hook the answer is no, so cancel() then leaves the dialog open.
bool LoginDialog::askQuestion(const QString& text)
{
    return ask_ && ask_(text);
}

void LoginDialog::showInfo(const QString& text)
{
    if (inform_)
        inform_(text);
}

// Watches the version label for clicks and the two input boxes for keys. Returning true swallows
// the event, returning false passes it on to the widget.
bool LoginDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == versionLabel_) {
        if (event->type() == QEvent::MouseButtonPress)
            versionPress_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        else if (event->type() == QEvent::MouseButtonRelease) {
            // Global positions are compared because a drag moves the window along with the
            // pointer, and positions inside the label would hardly change. A move shorter than the
            // drag distance counts as a click and shows the version.
            const QPoint moved = static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - versionPress_;
            if (moved.manhattanLength() < QApplication::startDragDistance())
                showInfo(VersionLabelText());
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == operatorBox_) {
        if (IsEnter(key)) {
            passwordEdit_->setFocus();
            return true;
        }
    } else if (watched == passwordEdit_) {
        if (IsEnter(key)) {
            loginButton_->click();
            return true;
        }
        if (rememberedActive_) {
            // Typing replaces the stand-in of a remembered login with a password.
            const bool erase = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
            // Control and Alt combinations are left out, so a shortcut such as Alt+O does not
            // discard the remembered login. Arrow keys and Tab do not count as typing either.
            const bool types = !key->text().isEmpty() && key->text().at(0).isPrint()
                && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (erase || types || key->matches(QKeySequence::Paste)) {
                dropRememberedPassword();
                return erase;
            }
        }
    }
    return false;
}

// Paints from back to front: shadow, panel, header band, outline. The first paint also triggers
// preparation, through a zero timer so that painting ends before the work begins.
void LoginDialog::paintEvent(QPaintEvent*)
{
    if (prepareAfterPaint_)
        QTimer::singleShot(0, this, &LoginDialog::prepareAfterFirstPaint);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without the shadow the outline runs along the window's edge pixels.
    const qreal edge = shadow_ > 0 ? shadow_ : 0.5;
    const QRectF panel = QRectF(rect()).adjusted(edge, edge, -edge, -edge);

    // Drop shadow: rings of growing size and fading strength, a little lower than the panel.
    p.setPen(Qt::NoPen);
    // The rings overlap, so the shadow darkens towards the panel. With a shadow of 12 the
    // outermost ring has alpha 2, ring 6 has 36 * 0.25 + 2 = 11 and ring 1 has 32. A shadow of 0
    // skips the loop and with it the division.
    for (int i = shadow_; i > 0; --i) {
        QColor c(0, 0, 0);
        c.setAlpha(int(36.0 * (1.0 - double(i) / shadow_) * (1.0 - double(i) / shadow_)) + 2);
        p.setBrush(c);
        p.drawRoundedRect(panel.adjusted(-i, -i + 2, i, i + 2), kRadius + i, kRadius + i);
    }

    QPainterPath outline;
    outline.addRoundedRect(panel, kRadius, kRadius);
    p.fillPath(outline, QColor(0xF7, 0xF9, 0xFC));
    p.save();
    // The clip keeps the square corners of the header band inside the rounded panel. It is lifted
    // again before the outline is drawn, as it would cut off the outer half of the line.
    p.setClipPath(outline);
    const QRectF band(panel.left(), panel.top(), panel.width(), kHeaderHeight);
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, kHeaderTop);
    gradient.setColorAt(1, kHeaderBottom);
    p.fillRect(band, gradient);
    p.restore();
    p.setPen(QColor(0xB8, 0xC4, 0xD4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

// The window has no title bar, so the dialog moves itself. The distance from its corner to the
// pointer is kept: pressed at (500, 300) with the window at (400, 250) gives (100, 50), and a
// pointer at (520, 310) then puts the window at (420, 260).
void LoginDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void LoginDialog::mouseMoveEvent(QMouseEvent* event)
{
    // The button state is checked as well, so a release that did not reach the dialog does not
    // leave the window stuck to the pointer.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void LoginDialog::mouseReleaseEvent(QMouseEvent* event)
{
    dragging_ = false;
    QDialog::mouseReleaseEvent(event);
}
