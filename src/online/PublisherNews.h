#pragma once
#include <QString>
#include <optional>

// The news address in an answer of the news service: the answer without
// every "OK_" in it, when the answer begins with "OK_" (case-sensitive);
// nullopt when it does not (no news).
std::optional<QString> NewsAddressFrom(const QString& answer);

// Asks the service for news and, when its address is not the one the learner
// asked not to see again (the setting "publisher"), shows the publisher window
// and waits until it is closed. Returns the raw answer, or an empty text when
// there is no news or anything failed.
QString GetPublisherNews();
