#pragma once
#include "ContentSources.h"

#include <QString>
#include <QStringList>

#include <optional>

// The recording voice's phones for KK transcriptions (voice-phones.tsv), and
// the comparison that decides whether the voice's own reading of a word says
// what its transcription shows.

// The phones of a transcription, longest code first; stress marks, blanks and
// brackets carry no phone. nullopt with *unmapped set to the first code that
// has no phone.
std::optional<QStringList> KkToVoicePhones(const QList<KeyedLine>& map, const QString& kk,
                                           QString* unmapped = nullptr);

// Every phone the map can produce, plus the pause and the schwa.
QStringList VoicePhoneSet(const QList<KeyedLine>& map);

// Whether two phone strings say the same thing as far as a learner copying a
// KK transcription can tell. Pauses are ignored; the weak vowels the voice
// and KK write differently count as the same (schwa for an unstressed [ɪ] or
// [ʌ], a final or prevocalic [i] for [ɪ], and the vowels before r that KK
// and the voice's dictionary spell differently). [or] and [ɔr] stay apart:
// the curriculum teaches them on pages of their own.
bool SameSpokenForm(const QStringList& voice, const QStringList& kk);
