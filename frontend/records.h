// The high scores: for every episode and each of the four difficulties, ten
// records of score and name, best first.
#pragma once

#include <mutex>
#include <string>
#include <vector>

class CRecordTable
{
  public:
    static constexpr int kDifficulties = 4;
    static constexpr int kRanks = 10;

    struct Record {
        int score = 0;
        std::string name;
    };

    // The one table, made on first use and deleted at program exit.
    static CRecordTable& CreateInstance();
    static CRecordTable& Instance() { return CreateInstance(); }
    static void DestroyInstance();

    // Indices are tested as unsigned: a negative index is out of range like
    // one that is too large. Getters then give -1 or "", IsHighScore false,
    // and the setters do nothing.
    int GetScore(int episode, int difficulty, int rank);
    std::string GetName(int episode, int difficulty, int rank);
    // True when some record of the column has a strictly lower score.
    bool IsHighScore(int episode, int difficulty, int score);
    // When IsHighScore: the record goes before the first record with a lower
    // score and the last one drops out, so an equal score stays behind the
    // older record. An empty name becomes the default record name.
    void AddRecord(int episode, int difficulty, int score, const std::string& name);
    // Overwrites one record without re-sorting; empty name as above.
    void SetRecord(int episode, int difficulty, int rank, int score, const std::string& name);
    // Resets records to {0, default record name}: one column; every column of
    // the episode with difficulty -1; every column of every episode with
    // episode -1 (whatever the difficulty). An index below -1 or too large
    // clears nothing.
    void Clear(int episode, int difficulty);

    // Whether the table has an entry for the episode index.
    bool HasEpisode(int episode);

  private:
    CRecordTable();

    using Column = std::vector<Record>;
    struct Entry {
        std::string episodeName; // the episode this entry belongs to
        std::vector<Column> columns;
    };

    Entry NewEntry(const std::string& episodeName) const;
    Column NewColumn() const;
    // Follows the episode list: episodes declared after the table was made
    // get fresh entries at their place in the list, and every entry stays
    // with its own episode when one is inserted before it.
    void Sync();
    Record* Find(int episode, int difficulty, int rank);

    std::mutex m_lock; // guards m_entries; a leaf lock
    std::vector<Entry> m_entries;
};
