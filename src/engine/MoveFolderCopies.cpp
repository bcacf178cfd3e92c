/*
 * Works out which messages of a batch an interrupted run already copied into a move folder. Each
 * pending move's size and internal date, fetched from the source folder, together with its
 * Message-ID form a key. The target folder is then examined and searched by Message-ID, and its
 * hits are keyed the same way. For each key, up to as many pending UIDs as the folder holds
 * matching copies are dropped from the batch. A failed look-up falls back to copying the whole
 * batch, while failing to select the source folder again fails the call.
 */
#include "engine/MoveFolderCopies.h"

#include "base/TextFormat.h"
#include "engine/RunContext.h"
#include "mail/ImapSession.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// What a copy shares with its original: Message-ID, size, internal date.
using CopyKey = std::tuple<QString, qint64, QByteArray>;

CopyKey keyOf(const QString& messageId, const ImapMessageFacts& facts)
{
    // Tuple comparison orders keys by Message-ID, then size, then the internal date bytes, so two
    // keys are equal only when all three match.
    return {messageId, facts.size, facts.internalDate};
}

using Wanted = std::map<CopyKey, std::vector<quint32>>;

// The pending moves by the key their copies would have; a message the server told nothing of is left out.
Result<Wanted> wantedCopies(ImapSession& session,
                                                             const std::map<quint32, QString>& messageIds)
{
    std::set<quint32> uids;
    for (const auto& [uid, messageId] : messageIds)
        uids.insert(uid);
    const Result<std::vector<ImapMessageFacts>> facts = session.fetchFacts(uids, false);
    if (!facts)
        return facts.status();
    Wanted wanted;
    for (const ImapMessageFacts& message : *facts) {
        // A message without a size or an internal date cannot form a full key, so it is left out
        // and is copied again.
        if (message.size >= 0 && !message.internalDate.isEmpty())
            wanted[keyOf(messageIds.at(message.uid), message)].push_back(message.uid);
    }
    return wanted;
}

// How many messages of the examined folder have each key.
Result<std::map<CopyKey, int>> copiesInFolder(ImapSession& session, const Wanted& wanted)
{
    QStringList messageIds;
    for (const auto& [key, uids] : wanted)
        messageIds << std::get<0>(key);
    // Pending moves that share one Message-ID need it searched only once.
    messageIds.removeDuplicates();
    const Result<std::set<quint32>> hits = session.searchHeader("MESSAGE-ID", messageIds);
    if (!hits)
        return hits.status();
    std::map<CopyKey, int> copies;
    // With no hit, the second fetch is skipped and no key has copies.
    if (hits->empty())
        return copies;
    // The search matches parts of the field too: only the exact Message-ID counts.
    const Result<std::vector<ImapMessageFacts>> facts = session.fetchFacts(*hits, true);
    if (!facts)
        return facts.status();
    for (const ImapMessageFacts& message : *facts)
        ++copies[keyOf(message.messageId, message)];
    return copies;
}

// The pending moves whose copies the folder holds; the folder stays examined.
Result<std::set<quint32>> presentCopies(ImapSession& session, const QString& folder, const Wanted& wanted)
{
    if (const Status examined = session.examineMailbox(folder); !examined)
        return examined;
    const Result<std::map<CopyKey, int>> copies = copiesInFolder(session, wanted);
    if (!copies)
        return copies.status();
    std::set<quint32> present;
    for (const auto& [key, uids] : wanted) {
        const auto found = copies->find(key);
        // For example, pending UIDs 5 and 9 share a key and the folder holds one message with it:
        // count is min(1, 2) = 1, so only UID 5, the first in fetch order, counts as present.
        // Three copies would still cap the count at 2.
        const size_t count = found == copies->end() ? 0 : std::min(size_t(found->second), uids.size());
        present.insert(uids.begin(), uids.begin() + qsizetype(count));
    }
    return present;
}

// Logs why and returns the batch unchanged, so every message is copied: the result is an extra
// copy, never a missing one.
std::set<quint32> copiedAgain(RunContext& run, const QString& folder, const QString& why, std::set<quint32> uids)
{
    run.log(QStringLiteral("The folder ") + folder
            + QStringLiteral(" could not be looked into for copies of an interrupted run; the messages are copied "
                             "again: ")
            + why);
    return uids;
}

}  // namespace

Result<std::set<quint32>> UidsStillToCopy(RunContext& run, ImapSession& session, const QString& folder,
                                          std::set<quint32> uids, const std::vector<PendingMove>& pending)
{
    std::map<quint32, QString> messageIds;
    for (const PendingMove& move : pending) {
        // A blank Message-ID cannot be searched for, so that move stays in the batch. For a UID
        // listed twice, emplace keeps the first ID.
        if (!move.messageId.trimmed().isEmpty())
            messageIds.emplace(move.uid, move.messageId);
    }
    if (messageIds.empty())
        return uids;
    const Result<Wanted> wanted = wantedCopies(session, messageIds);
    if (!wanted)
        return copiedAgain(run, folder, wanted.error(), uids);
    if (wanted->empty())
        return uids;
    const Result<std::set<quint32>> present = presentCopies(session, folder, *wanted);
    // The source folder is selected again whether or not the look-up worked, because presentCopies
    // may have left the target folder examined. The look-up's result is used only after that.
    if (const Status back = session.returnToSelected(); !back) {
        run.markConnectionFailed();
        run.log(QStringLiteral("ERROR: After a look into the folder ") + folder
                + QStringLiteral(" the run cannot go on in its own folder: ") + back.error()
                + QStringLiteral(" The run of this connection ends; its steps wait for the next run."));
        return back;
    }
    if (!present)
        return copiedAgain(run, folder, present.error(), uids);
    if (!present->empty())
        run.log(formatText(QStringLiteral("%d message(s) copied into the folder %s by an interrupted run are not "
                                          "copied again."),
                           {int(present->size()), folder}));
    for (const quint32 uid : *present)
        uids.erase(uid);
    return uids;
}
