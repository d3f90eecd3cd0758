#pragma once
#include "progress/ProgressStore.h"
#include "ui/SkinnedWindow.h"

#include <QLabel>

class HtmlView;

// The end of a pass in exercises 3 and 4, shown after the exercise's own
// messages: the unit, how many items were right at the first try, and the
// missed words with their transcription and a speaker each. Two buttons in
// the message window's style: 再練錯的 starts a retry of the missed words,
// 確定 closes. Enter presses the first, Escape and the desktop's close the
// second.
//
// Test hook: with VARNELO_AUTO_ANSWER set, the entry "summary=RETRY" presses
// 再練錯的 once the fade-in is over; any other answer presses 確定.
class frmPracticeSummary : public SkinnedWindow {
    Q_OBJECT
public:
    // Opens the summary over its exercise window, which it keeps from input
    // until it has closed; it goes with that window. Returns at once.
    static frmPracticeSummary* Open(const RunSummary& summary, QWidget* exerciseWindow);
    // The summary on the screen, or null.
    static frmPracticeSummary* Instance();

    QString captionText() const { return lblCaption->text(); }
    QString unitText() const { return lblUnit->text(); }
    QString scoreText() const { return lblScore->text(); }
    HtmlView* listView() const { return webSummary; }
    PictureButton* retryButton() const { return cmdRetry; }
    PictureButton* okButton() const { return cmdOK; }

    void cmdRetry_Click();
    void cmdOK_Click();
    void picButtonsResetImage() override;

signals:
    // 再練錯的 was pressed; emitted once the window has gone.
    void retryChosen();

protected:
    void FadeInFinished() override;
    void FadeOutFinished() override;
    void closeEvent(QCloseEvent* event) override;

private:
    frmPracticeSummary(const RunSummary& summary, QWidget* owner);
    ~frmPracticeSummary() override;
    void choose(bool retry);

    QLabel* lblCaption = nullptr;
    QLabel* lblUnit = nullptr;
    QLabel* lblScore = nullptr;
    HtmlView* webSummary = nullptr;
    PictureButton* cmdRetry = nullptr;
    PictureButton* cmdOK = nullptr;
    bool m_retry = false;
    bool m_chosen = false;
    bool m_unloading = false;
};
