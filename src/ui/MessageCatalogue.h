#pragma once
#include <QString>

// The message window's built-in texts and rules, with no window behind them.
// Identifiers are compared as exact texts ("01" is not "1").

// The four arguments of a message, named for callers. Identifiers and
// caption ids stay texts because they are compared as texts and traced as such.
namespace MessageId {
inline const QString ConnectionFailed = QStringLiteral("1");
inline const QString ProgramUpdateOffered = QStringLiteral("4");
inline const QString UpdaterNotStarted = QStringLiteral("5");
inline const QString ConfirmExit = QStringLiteral("40");
inline const QString ReinstallOffered = QStringLiteral("47");
inline const QString ContentUpdateRequired = QStringLiteral("4006");
inline const QString ContentInvalid = QStringLiteral("40061");
inline const QString ContentUpdated = QStringLiteral("4007");
inline const QString ContentNotVerified = QStringLiteral("4008");
inline const QString ContentNotNewer = QStringLiteral("4009");
inline const QString NotFound = QStringLiteral("9001");  // MessageSubject names what
// Progress boxes.
inline const QString PreparingData = QStringLiteral("3001");
inline const QString UpdatingData = QStringLiteral("3007");
}
namespace MessageIcon {
constexpr qint16 Information = 0;
constexpr qint16 Error = 1;
constexpr qint16 Question = 2;
}
namespace MessageButtons {
inline const QString Ok = QStringLiteral("OK");
inline const QString OkCancel = QStringLiteral("OK_CANCEL");
inline const QString YesNo = QStringLiteral("YES_NO");
}
namespace MessageCaption {
inline const QString Information = QStringLiteral("0");  // also a progress box's "請稍候"
inline const QString Error = QStringLiteral("1");
inline const QString Question = QStringLiteral("2");
inline const QString SoftwareUpdate = QStringLiteral("3");
}

// Text of a MessageBox message; subject is inserted into message "9001".
// Unknown identifiers give "".
QString MessageText(const QString& id, const QString& subject);
// Text of a ProgressMsgBox message; unknown identifiers give "".
QString ProgressText(const QString& id);
// Caption of a MessageBox ("0" 訊息, "1" 錯誤, "2" 詢問, "3" 軟體更新).
QString CaptionText(const QString& captionId);
// Caption of a progress box: "請稍候" for "0", else "".
QString ProgressCaptionText(const QString& captionId);

// A text of fewer than 20 characters gets a CR LF in front, so that a short
// message sits on the second line.
QString WithLeadingCrlf(const QString& text);

enum class MessageButton { OK, Cancel };
// The answer a button gives for a button set: OK/CANCEL for "OK" and
// "OK_CANCEL", YES/NO for "YES_NO"; "" (answer unchanged) for any other set.
QString AnswerFor(const QString& buttons, MessageButton button);
// The answer of a close request from the desktop (Alt+F4): what the
// refusing button gives, and "OK" where OK is the only button.
QString CloseAnswerFor(const QString& buttons);

// The answer a test wants for message id from a VARNELO_AUTO_ANSWER value:
// comma-separated "ID=ANSWER" entries for single messages and one bare
// "ANSWER" for the rest ("4=NO,4006=YES,OK"); "" when nothing applies.
QString AutoAnswerFor(const QString& setting, const QString& id);

// Button placement in twips. Two buttons leave a 200-twip gap around the
// window's middle; a single OK button is centred; other sets show none.
struct MessageButtonLayout {
    bool okVisible = false;
    bool cancelVisible = false;
    int okLeft = 0;
    int cancelLeft = 0;
};
constexpr int kMessageWindowWidthTwips = 5985;
constexpr int kMessageButtonWidthTwips = 1650;
MessageButtonLayout LayoutMessageButtons(const QString& buttons,
                                         int windowWidth = kMessageWindowWidthTwips,
                                         int buttonWidth = kMessageButtonWidthTwips);

// The progress highlight's next left edge (twips): 200 further right, and
// back to minus its own width once it has reached the end of the bar.
int NextProgressFlashLeft(int left, int flashWidth, int barWidth);
