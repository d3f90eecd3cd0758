#pragma once
#include "ui/SkinProgressBar.h"
#include "ui/SkinnedWindow.h"

#include <QLabel>

// The updater's small window: what it is doing, a progress bar with its
// percentage, and at the end a message with a 確定 button.
class frmUpdater : public SkinnedWindow {
    Q_OBJECT
public:
    frmUpdater();

    void ShowStep(const QString& text, int percent);
    // Shows the message with the 確定 button and waits, letting events run,
    // until the learner presses it (or the test hook VARNELO_AUTO_ANSWER
    // presses it).
    void ShowMessageAndWait(const QString& text);

private:
    QLabel* lblCaption = nullptr;
    QLabel* lblMessage = nullptr;
    SkinProgressBar* picProgress = nullptr;
    QLabel* lblPercent = nullptr;
    PictureButton* cmdOK = nullptr;
    int m_percent = -1;
    bool m_answered = false;
};
