/*
 * Keeps one entry of score columns per declared episode, in the order of the episode list. The
 * public calls on the table take m_lock and then reach Sync, directly or through Find, so the
 * entries match the list before an index is used. Find, Sync and the helpers that build columns
 * take no lock and rely on their caller's. g_instanceLock covers only making and deleting the
 * table, so a reference must not be used after DestroyInstance.
 */
#include "frontend/records.h"

#include "frontend/episode_view.h"
#include "frontend/player_link.h"

#include <memory>

namespace
{

std::unique_ptr<CRecordTable>& Holder()
{
    static std::unique_ptr<CRecordTable> table;
    return table;
}

std::mutex g_instanceLock;

// The default name is copied into the record as it is stored, so a later change of the default
// leaves existing records as they are.
std::string OrDefaultName(const std::string& name)
{
    return name.empty() ? player_link::DefaultRecordName() : name;
}

} // namespace

CRecordTable& CRecordTable::CreateInstance()
{
    std::lock_guard lock(g_instanceLock);
    auto& table = Holder();
    if (!table)
        table.reset(new CRecordTable());
    return *table;
}

void CRecordTable::DestroyInstance()
{
    std::lock_guard lock(g_instanceLock);
    Holder().reset();
}

// Sync runs without m_lock here because CreateInstance has not handed the table out yet.
CRecordTable::CRecordTable()
{
    Sync();
}

CRecordTable::Column CRecordTable::NewColumn() const
{
    return Column(kRanks, Record{0, player_link::DefaultRecordName()});
}

CRecordTable::Entry CRecordTable::NewEntry(const std::string& episodeName) const
{
    return Entry{episodeName, std::vector<Column>(kDifficulties, NewColumn())};
}

void CRecordTable::Sync()
{
    const int count = episode_view::Count();
    if (count == static_cast<int>(m_entries.size()))
        return; // episodes are only ever added, so an equal count means no change
    // Episodes are inserted by their id, not only appended; the entries that
    // exist keep their relative order, so they are matched to the names in
    // order and the names that find no entry are the new episodes.
    std::vector<Entry> entries;
    entries.reserve(count);
    size_t next = 0;
    for (int i = 0; i < count; ++i) {
        std::string name = episode_view::Name(i);
        // With entries A, C and the list A, B, C: A is moved over, B meets C and gets a fresh
        // entry, then C is moved over.
        if (next < m_entries.size() && m_entries[next].episodeName == name)
            entries.push_back(std::move(m_entries[next++]));
        else
            entries.push_back(NewEntry(name));
    }
    m_entries = std::move(entries);
}

// Call with m_lock held. The pointer goes into m_entries, so it must not be kept past the lock: a
// later Sync may replace the vector.
CRecordTable::Record* CRecordTable::Find(int episode, int difficulty, int rank)
{
    Sync();
    if (static_cast<unsigned>(episode) >= m_entries.size() ||
        static_cast<unsigned>(difficulty) >= static_cast<unsigned>(kDifficulties) ||
        static_cast<unsigned>(rank) >= static_cast<unsigned>(kRanks))
        return nullptr;
    return &m_entries[episode].columns[difficulty][rank];
}

int CRecordTable::GetScore(int episode, int difficulty, int rank)
{
    std::lock_guard lock(m_lock);
    const Record* record = Find(episode, difficulty, rank);
    return record ? record->score : -1;
}

std::string CRecordTable::GetName(int episode, int difficulty, int rank)
{
    std::lock_guard lock(m_lock);
    const Record* record = Find(episode, difficulty, rank);
    return record ? record->name : std::string();
}

bool CRecordTable::IsHighScore(int episode, int difficulty, int score)
{
    std::lock_guard lock(m_lock);
    // Find is called for its Sync and its range check; rank 0 exists in every column, so null
    // means a bad episode or difficulty.
    Record* first = Find(episode, difficulty, 0);
    if (!first)
        return false;
    for (const Record& record : m_entries[episode].columns[difficulty])
        if (record.score < score)
            return true;
    return false;
}

void CRecordTable::AddRecord(int episode, int difficulty, int score, const std::string& name)
{
    std::lock_guard lock(m_lock);
    if (!Find(episode, difficulty, 0))
        return;
    Column& column = m_entries[episode].columns[difficulty];
    // Adding 30 to 50, 30, 10 stops at rank 2 and gives 50, 30, 30, 10. A fresh column holds only
    // zeros, so a score of 0 never enters it.
    for (size_t rank = 0; rank < column.size(); ++rank) {
        if (column[rank].score < score) {
            // Dropping the last record first keeps the column at kRanks. If the last rank itself
            // is the one beaten, the insert position is then the end, which is still valid.
            column.pop_back();
            column.insert(column.begin() + static_cast<long>(rank),
                          Record{score, OrDefaultName(name)});
            return;
        }
    }
}

void CRecordTable::SetRecord(int episode, int difficulty, int rank, int score,
                             const std::string& name)
{
    std::lock_guard lock(m_lock);
    if (Record* record = Find(episode, difficulty, rank))
        *record = Record{score, OrDefaultName(name)};
}

void CRecordTable::Clear(int episode, int difficulty)
{
    std::lock_guard lock(m_lock);
    // Find cannot be used here because it refuses the index -1, so Clear syncs and checks ranges
    // itself.
    Sync();
    const int episodes = static_cast<int>(m_entries.size());
    if (episode == -1) {
        for (Entry& entry : m_entries)
            for (Column& column : entry.columns)
                column = NewColumn();
        return;
    }
    if (episode < 0 || episode >= episodes)
        return;
    if (difficulty == -1) {
        for (Column& column : m_entries[episode].columns)
            column = NewColumn();
        return;
    }
    if (difficulty < 0 || difficulty >= kDifficulties)
        return;
    m_entries[episode].columns[difficulty] = NewColumn();
}

bool CRecordTable::HasEpisode(int episode)
{
    std::lock_guard lock(m_lock);
    Sync();
    return static_cast<unsigned>(episode) < m_entries.size();
}
