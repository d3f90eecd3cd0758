#pragma once
#include "ui/SkinnedWindow.h"

#include <QLabel>
#include <QTimer>

// "2." followed by the program's major.minor.revision: the version the splash
// shows (2.0.0 reads 2.2.0.0).
QString SplashVersionText(const QString& programVersion);
// The running program's major.minor.revision.
QString ProgramVersionText();

// The splash: the program's picture and version, topmost, while the main
// window opens below it. It closes itself three seconds after its fade-in,
// or at a click.
class frmSplash : public SkinnedWindow {
    Q_OBJECT
public:
    // Loads and shows the splash and returns once it has faded in, or once
    // it has closed (a click during the fade-in).
    static void Open();
    static frmSplash* Instance();

    QString versionText() const { return lblVersion->text(); }
    bool fadedIn() const { return FadedIn; }

    void picBG_Click();
    void closeForm();

protected:
    void FadeInFinished() override;
    // Closed from the desktop: as by a click.
    void DesktopCloseRequest() override { closeForm(); }
    void picBG_MouseDown(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    frmSplash();
    void Form_Load();
    void tmrHide_Timer();

    QLabel* lblS = nullptr;
    QLabel* lblVersion = nullptr;
    QTimer tmrHide;
    bool FadedIn = false;
};
