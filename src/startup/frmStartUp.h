#pragma once
#include "ui/SharedPictures.h"

#include <QWidget>

// The startup window: never seen, the first window loaded and the last one
// unloaded. Loading it runs the start of the program in its fixed order.
class frmStartUp : public QWidget {
    Q_OBJECT
public:
    frmStartUp();
    ~frmStartUp() override;

    static frmStartUp* Instance();

    // Runs the startup sequence. False when the program must end without
    // running its event loop (display check refused, database engine missing,
    // updater started).
    bool Form_Load();

    static bool IsStandardDpi();
    // A second start asked for the program: the visible one of the main and
    // exercise windows comes to the front and takes the focus.
    static void RaiseVisibleWindow();
    // On Windows 7 without the database engine: tells how to install it,
    // opens the download page and returns false (the program ends).
    static bool CheckDatabaseEngine();

    // Gives the input focus to the main window when the startup window
    // becomes active; nothing happens when the main window cannot take it.
    void Form_Activate();

    // The hand pointer and close-button pictures every window shares.
    const SharedPictures& sharedPictures() const { return m_pictures; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Step 10: when the content is not current, the download window runs
    // until it has closed.
    void UpdateContentData();

    SharedPictures m_pictures;
};
