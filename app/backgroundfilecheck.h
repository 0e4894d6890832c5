#ifndef BACKGROUNDFILECHECK_H
#define BACKGROUNDFILECHECK_H

#include "filecheck.h"
#include "filelookup.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QThreadPool>

#include <atomic>

namespace platform {
class System;
}

// Tells whether entries' files exist (as lookUpFiles decides it), from a cache per path. The paths
// not in the cache are looked up together on a thread of their own, so that a slow disk never
// holds up the window.
// refresh() looks up every path known so far once more (files come and go while the window is in
// the background) and reports the ones whose answer changed.
class BackgroundFileCheck : public FileCheck
{
    Q_OBJECT

public:
    // The system must outlive the check; it is asked from the look-up thread.
    explicit BackgroundFileCheck(const platform::System &system, QObject *parent = nullptr);
    // Stops the look-ups under way after the path at hand, and waits for that one only.
    ~BackgroundFileCheck() override;

    State fileState(const QString &path) override;
    void refresh();

private:
    using Answers = QList<QPair<QString, State>>;

    void lookUpLater(const QString &path);
    void startLookUps();
    void receive(const Answers &answers);

    const platform::System &m_system;
    QThreadPool m_pool; // one thread: the answers come back in the order they were asked for
    QHash<QString, State> m_answers; // NotKnown: never looked up
    QSet<QString> m_asked; // looked up, answer not in yet
    QStringList m_toLookUp; // go out together, once the current event is done
    std::atomic<bool> m_stopping { false };
};

#endif // BACKGROUNDFILECHECK_H
