#pragma once
#include <QBuffer>
#include <QString>
#include <QWidget>

class QAudioSink;
class QTimer;
struct DecodedSound;

// The hidden sound player. Asked for a sound by name it makes a playable copy
// of the scrambled recording in the temporary folder, plays it, waits in the
// event loop until playback has stopped and deletes the copy.
//
// The copy is decoded in memory and played through a stream of the audio
// device's own (QAudioSink), which plays every sample it is given from the
// moment the device is ready. A media pipeline running on the system clock
// instead drops the samples whose time has passed while its sink starts (a
// sink waking up, a busy machine), and a word lost all but its end.
//
// One sound plays at a time. A request that arrives while a sound plays (it
// runs inside that call's wait) replaces the sound: the replaced sound ends
// and its copy is deleted at once, and the new call returns at once, leaving
// the wait to the call already waiting. So a flood of speaker clicks nests no
// waits and leaves no copies behind.
class frmMediaPlayer : public QWidget {
    Q_OBJECT
public:
    // The single player, loaded at the first call.
    static frmMediaPlayer* Instance();
    // The player if it is loaded, else null (stopping must not load it).
    static frmMediaPlayer* Loaded();
    // Stops whatever plays; nothing happens when the player is not loaded.
    static void StopCurrentSound();

    // Plays the recording "xp3/<name>.xp3" of the data folder and returns when
    // its playback has stopped. An empty name or a missing recording plays nothing.
    void PlaySoundDecode(const QString& name);
    void Stop();
    bool IsPlaying() const { return m_current != 0; }
    // A PlaySoundDecode call has not returned yet.
    bool IsWaiting() const { return m_waiting > 0; }

    // The recording and a fresh playable-copy path for a sound name. The
    // recording's path is empty when the name would lead out of the sound
    // folder, so such a name plays nothing, like a missing file.
    static QString ScrambledSoundPath(const QString& name);
    static QString NewPlayableCopyPath();

signals:
    // The sound that was playing has ended or was stopped. A replaced sound
    // does not count: the wait goes on with the sound that replaced it.
    void playbackEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    frmMediaPlayer();
    ~frmMediaPlayer() override;
    void startSound(const DecodedSound& sound);
    // Closes the device stream of the current sound, if any.
    void stopStream();
    void endPlayback();
    // Ends the current sound's bookkeeping: its copy is deleted and the
    // trace says it stopped.
    void releaseSound();

    QAudioSink* wmpPlayer = nullptr;  // the current sound's stream
    QBuffer m_samples;                // what it plays
    // Ends a sound that no device plays (none is there) after its length, and
    // one whose stream stops making progress, so no caller waits for ever.
    QTimer* m_endGuard = nullptr;
    quint64 m_current = 0;  // the call whose copy the player holds; 0 when stopped
    quint64 m_lastCall = 0;
    QString m_copy;       // the playable copy of the current sound
    QString m_soundName;  // and its name, for the trace
    int m_waiting = 0;  // PlaySoundDecode calls still waiting for their sound
};
