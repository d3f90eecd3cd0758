#pragma once
#include "ui/SkinnedWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

class NewsView;

// The publisher's news page, with the choice not to see that page again.
// Not layered, not topmost, no fade; dragged by its background.
class frmPublisher : public SkinnedWindow {
    Q_OBJECT
public:
    // Loads the window, lets it navigate to address and shows it modally:
    // returns once the learner has closed it.
    static void ShowNews(const QString& address);
    static frmPublisher* Instance();

    NewsView* view() const { return webMain; }
    bool noShowTicked() const { return chkNoShow->isChecked(); }

    void cmdOK_Click();
    void lblNoshow_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    frmPublisher();
    void Form_Load();

    NewsView* webMain = nullptr;
    QCheckBox* chkNoShow = nullptr;
    QLabel* lblNoshow = nullptr;
    QPushButton* cmdOK = nullptr;
    bool m_unloading = false;
};
