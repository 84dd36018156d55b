// Named script variables. A variable holds one value in place and may change
// its type at any time; references point at variables, so a variable that a
// reference may target never moves in memory (containers hold them by node
// or by pointer, never in a growing array).
#pragma once

#include "zrt/pool.h"
#include "zrt/value.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

class CArrayValue;

class CVariable
{
  public:
    // Room for the largest value class (the array).
    static constexpr size_t kStorageSize = 176;

    ZRT_POOLED_CLASS(CVariable)

    CVariable();
    explicit CVariable(std::string name);
    // An element of the array that base holds, at index: named
    // "<base's name>[index]". The name is made when it is first read (most
    // elements are never asked), from what the names are then; an array
    // renames its elements whenever its own name or their places change.
    CVariable(CVariable* base, size_t index) : m_nameBase(base), m_nameIndex(index)
    {
        m_value = new (m_storage) CVoidValue(this);
    }
    // The same holding an int.
    CVariable(CVariable* base, size_t index, int32_t value) : m_nameBase(base), m_nameIndex(index)
    {
        m_value = new (m_storage) CIntValue(this, value);
    }
    // Copies name and value; the reference count starts at 0.
    CVariable(const CVariable& other);
    // Copies name and value. The reference count belongs to this storage and
    // is not copied: references point at storage, not at values.
    CVariable& operator=(const CVariable& other);
    ~CVariable();

    const std::string& Name() const
    {
        if (m_nameBase) [[unlikely]]
            return MakeName();
        return m_name;
    }
    // !Name().empty(), without making an element's name.
    bool HasName() const { return m_nameBase != nullptr || !m_name.empty(); }
    // Renames and lets the value follow (an array renames its elements).
    void SetName(const std::string& name);
    // Renames as an element of base's array at index (see the constructor)
    // and lets the value follow.
    void SetElementName(CVariable* base, size_t index)
    {
        m_name.clear();
        m_nameBase = base;
        m_nameIndex = index;
        // Plain values have nothing to rename.
        if ((m_value->Code() & (kTypeInt | kTypeFloat | kTypeString | kTypeVoid)) == 0)
            m_value->OnRename();
    }
    // An element whose name is not made yet is named after base from now on
    // (base has the name of the array it was named after).
    void MoveElementName(CVariable* base)
    {
        if (m_nameBase)
            m_nameBase = base;
    }
    bool IsShared() const { return m_shared; }
    void SetShared(bool shared) { m_shared = shared; }

    int RefCount() const { return m_refCount; }
    void AddRefCount() { ++m_refCount; }
    // Reports "Variable %s: reference count < 0!" instead of going below 0.
    void DropRefCount()
    {
        if (m_refCount > 0) [[likely]]
            --m_refCount;
        else
            ReportNegativeRefCount();
    }
    // Detaches every reference to this variable without a message (used
    // where the script removed the variable on purpose).
    void DetachReferences();

    CValue* Own() const { return m_value; }
    // The own value, or the value its references lead to.
    // (Defined in ref_value.h, which this header includes at its end.)
    CValue& GetValue() const;
    // The array seen through references, or null.
    CArrayValue* GetArray() const;

    // Setters write through references into the final variable.
    bool SetInt(int32_t v)
    {
        const int code = m_value->Code();
        if (code == kTypeInt) {
            static_cast<CIntValue*>(m_value)->m_value = v;
            return true;
        }
        if ((code & (kTypeFloat | kTypeVoid)) != 0) {
            m_value = new (m_storage) CIntValue(this, v);
            return true;
        }
        return SetIntSlow(v);
    }
    bool SetFloat(double v);
    bool SetString(const std::string& v);
    bool SetString(std::string&& v);
    bool SetVoid();
    bool SetRef(CVariable* target);
    bool SetArray();
    // Replaces the own value (not what a reference leads to) with void.
    // Clear for a value the caller has found (by its code) to be a T: its
    // destructor runs without a virtual call.
    template <class T> void ClearAs()
    {
        static_cast<T*>(m_value)->T::~T();
        m_value = new (m_storage) CVoidValue(this);
    }
    // Clear for an array value the caller has found to own nothing: no
    // elements, labels, methods or room for elements (empty maps own no
    // memory either). Its destruction would do nothing, so its storage is
    // simply used again.
    void ClearEmptyArray() { m_value = new (m_storage) CVoidValue(this); }
    void Clear()
    {
        const int code = m_value->Code();
        if (code == kTypeVoid)
            return;
        if ((code & (kTypeInt | kTypeFloat)) == 0)
            DestroyOwned();
        m_value = new (m_storage) CVoidValue(this);
    }
    bool Retype(int code);
    void CopyValue(const CVariable& src);
    bool BinaryOp(int op, CVariable& right, CVariable& result);

    // Destroys the own value and constructs a T in its place.
    template <class T, class... Args> T* Emplace(Args&&... args)
    {
        static_assert(sizeof(T) <= kStorageSize, "value class too large for a variable");
        static_assert(alignof(T) <= alignof(std::max_align_t));
        DestroyValue();
        try {
            T* v = new (m_storage) T(this, std::forward<Args>(args)...);
            m_value = v;
            return v;
        } catch (...) {
            // A value that could not be made (its text found no memory)
            // leaves the variable void, never holding a destroyed value.
            m_value = new (m_storage) CVoidValue(this);
            throw;
        }
    }

  private:
    // Numbers and void own nothing: their storage is simply reused.
    void DestroyValue()
    {
        if ((m_value->Code() & (kTypeInt | kTypeFloat | kTypeVoid)) == 0)
            DestroyOwned();
    }
    // Destroys a value that owns something (text, a reference, elements).
    void DestroyOwned();
    bool SetIntSlow(int32_t v);
    void ReportNegativeRefCount() const;
    const std::string& MakeName() const;

    // The name, or (while m_nameBase is set) nothing yet: see MakeName.
    mutable std::string m_name;
    int m_refCount = 0;
    bool m_shared = false;
    CValue* m_value;
    alignas(std::max_align_t) unsigned char m_storage[kStorageSize];
    // An element's name not made yet: the holder of its array and its index.
    mutable CVariable* m_nameBase = nullptr;
    size_t m_nameIndex = 0;
};

// a == b for the short names of locals, mostly without a call.
inline bool SameName(const std::string& a, const std::string& b)
{
    const size_t n = a.size();
    return n == b.size() &&
           (n == 0 || (a[0] == b[0] && (n == 1 || std::char_traits<char>::compare(
                                                      a.data() + 1, b.data() + 1, n - 1) == 0)));
}

// Bumped whenever a variable is added to or removed from any map, so that
// cached name lookups know they may be stale.
extern uint64_t g_variableGeneration;

// Map from name to variable; variables never move. A few variables (the
// locals of a call) are kept in a small list searched in order; past that
// the map switches to an ordered tree. Clearing or destroying the map
// destroys the variables in descending order of their names.
class CVariableMap
{
  public:
    CVariableMap() = default;
    CVariableMap(const CVariableMap&) = delete;
    CVariableMap& operator=(const CVariableMap&) = delete;
    ~CVariableMap();

    CVariable* Find(const std::string& name)
    {
        if (!m_tree) {
            // Locals are short names, often of the same length: the first
            // character settles most comparisons without a call.
            const size_t n = name.size();
            const char first = n != 0 ? name[0] : '\0';
            for (size_t i = 0, end = Visible(); i < end; ++i) {
                const Entry& e = m_small[i];
                if (e.name.size() == n && (n == 0 || e.name[0] == first) &&
                    std::char_traits<char>::compare(e.name.data(), name.data(), n) == 0)
                    return e.var;
            }
            return nullptr;
        }
        auto it = m_tree->find(name);
        return it == m_tree->end() ? nullptr : it->second;
    }
    // Find for a name whose NameKey is key.
    CVariable* FindKeyed(uint64_t key, const std::string& name)
    {
        if (m_tree)
            return Find(name);
        const bool exact = name.size() <= 7;
        for (size_t i = 0, end = Visible(); i < end; ++i) {
            const Entry& e = m_small[i];
            if (e.key == key && (exact || SameName(e.name, name)))
                return e.var;
        }
        return nullptr;
    }
    // Creates a void variable of that name unless one exists; true.
    bool Add(const std::string& name)
    {
        Create(name);
        return true;
    }
    // The variable of that name, created void when missing.
    CVariable* Create(const std::string& name)
    {
        if (CVariable* v = Find(name))
            return v;
        return CreateAbsent(name);
    }
    // Create for a name the caller has just found missing.
    CVariable* CreateAbsent(const std::string& name);
    // False when no map has ever held a variable of that name (a name
    // called as a function is then no variable, without a lookup).
    static bool MayHaveExisted(const std::string& name)
    {
        return (s_namesSeen.load(std::memory_order_relaxed) & NameBit(name)) != 0;
    }
    // MayHaveExisted for the name whose NameBitOf the caller kept.
    static uint64_t NameBitOf(const std::string& name) { return NameBit(name); }
    static bool MayHaveExistedBit(uint64_t bit)
    {
        return (s_namesSeen.load(std::memory_order_relaxed) & bit) != 0;
    }
    bool Remove(const std::string& name);
    // Removes the newest variable of the small list (the last declared
    // local), which holds a plain value that nothing refers to, so that
    // destroying it would have no effect. It stays where it is, out of
    // sight, for CreateDeclared when there is room and it still has the name
    // it is listed under; it is destroyed otherwise.
    void PopNewest();
    // PopNewest for the n newest entries at once when all of them fit out
    // of sight, for a caller that knows they still have the names they are
    // listed under; false, with nothing done, when they do not fit.
    bool HideNewest(size_t n)
    {
        if (m_hidden + n > kHidden || n > m_visible || m_tree)
            return false;
        m_visible -= n;
        m_hidden += n;
        ++g_variableGeneration;
        return true;
    }
    // CreateAbsent for a declared local: the variable of that name that
    // PopNewest put out of sight last when there is one (holding its old
    // plain value, which the caller replaces); a new one otherwise. key is
    // the name's NameKey.
    CVariable* CreateDeclared(const std::string& name, uint64_t key)
    {
        if (m_hidden != 0) {
            Entry& e = m_small[m_visible];
            if (e.key == key && (name.size() <= 7 || e.name == name)) {
                --m_hidden;
                ++m_visible;
                ++g_variableGeneration;
                return e.var;
            }
        }
        return CreateAbsent(name);
    }
    // Removes and destroys v when it is a variable of this map; false
    // otherwise. Searches newest first, as locals go in the reverse order of
    // their declaration.
    bool RemoveVar(CVariable* v);
    void Clear();
    size_t Size() const { return m_tree ? m_tree->size() : Visible(); }
    // The first seven bytes of a name and its length in one word: equal
    // words mean equal names for names of up to seven bytes; longer names
    // compare the rest as well (see AtSlot).
    static uint64_t NameKey(const std::string& name)
    {
        const size_t n = name.size();
        uint64_t key = 0;
        std::memcpy(&key, name.data(), n < 7 ? n : 7);
        return key | (static_cast<uint64_t>(n < 255 ? n : 255) << 56);
    }
    // The variable of that name when it sits at the given place of the small
    // list (a place found earlier by SlotOf); null otherwise. key is the
    // name's NameKey. A name is in a map at most once, so a match is what
    // Find would return.
    CVariable* AtSlot(int slot, uint64_t key, const std::string& name) const
    {
        if (static_cast<size_t>(slot) >= Visible() || m_tree)
            return nullptr;
        const Entry& e = m_small[static_cast<size_t>(slot)];
        if (e.key != key)
            return nullptr;
        const size_t n = name.size();
        if (n > 7 && (e.name.size() != n || std::char_traits<char>::compare(
                                                e.name.data() + 7, name.data() + 7, n - 7) != 0))
            return nullptr;
        return e.var;
    }
    // AtSlot for a name of up to seven bytes (whose key is all of it).
    CVariable* AtShortSlot(int slot, uint64_t key) const
    {
        if (static_cast<size_t>(slot) >= Visible() || m_tree)
            return nullptr;
        const Entry& e = m_small[static_cast<size_t>(slot)];
        return e.key == key ? e.var : nullptr;
    }
    // The variable at that place of the small list, or null.
    CVariable* VarAtSlot(size_t slot) const
    {
        return !m_tree && slot < Visible() ? m_small[slot].var : nullptr;
    }
    // The name the variable at that place of the small list is listed under
    // (not necessarily its own name, which assignment may change); null when
    // there is no such place.
    const std::string* NameAtSlot(size_t slot) const
    {
        return !m_tree && slot < Visible() ? &m_small[slot].name : nullptr;
    }
    // True when the entries lookups see are first, second and then the n
    // variables of vars, in this order, in the small list, and the first
    // named of vars still have the names they are listed under.
    bool Holds(const CVariable* first, const CVariable* second, CVariable* const* vars, size_t n,
               size_t named) const
    {
        if (m_tree || m_visible != 2 + n)
            return false;
        const Entry* e = m_small.data();
        if (e[0].var != first || e[1].var != second)
            return false;
        for (size_t i = 0; i < n; ++i)
            if (e[2 + i].var != vars[i] || (i < named && !SameName(vars[i]->Name(), e[2 + i].name)))
                return false;
        return true;
    }
    // Puts now in place of old at that place of the small list, listed
    // under the same name; false, with nothing done, when old is not there.
    bool ReplaceAtSlot(size_t slot, const CVariable* old, CVariable* now)
    {
        if (m_tree || slot >= Visible() || m_small[slot].var != old)
            return false;
        m_small[slot].var = now;
        ++g_variableGeneration;
        return true;
    }
    // True when lookups see exactly n entries, all in the small list.
    bool IsSmallWith(size_t n) const { return !m_tree && m_visible == n; }
    // The place of v in the small list, or -1.
    int SlotOf(const CVariable* v) const
    {
        if (m_tree)
            return -1;
        for (size_t i = 0, end = Visible(); i < end; ++i)
            if (m_small[i].var == v)
                return static_cast<int>(i);
        return -1;
    }

  private:
    static uint64_t NameBit(const std::string& name)
    {
        const size_t n = name.size();
        const unsigned h = n == 0 ? 0u
                                  : static_cast<unsigned char>(name[0]) * 7u +
                                        static_cast<unsigned char>(name[n - 1]) + n * 13u;
        return uint64_t{1} << (h & 63u);
    }
    // One bit per hash of every name a map was ever given (never cleared).
    static std::atomic<uint64_t> s_namesSeen;
    static constexpr size_t kSmall = 16;
    struct Entry {
        std::string name;
        CVariable* var;
        uint64_t key; // NameKey(name)
    };
    using Tree = std::map<std::string, CVariable*, std::less<>,
                          zrt::PoolAllocator<std::pair<const std::string, CVariable*>>>;
    // The entries of the small list that lookups see: all but the last
    // m_hidden.
    size_t Visible() const { return m_visible; }
    // Destroys the entries out of sight.
    void DropHidden();
    std::vector<Entry, zrt::PoolAllocator<Entry>> m_small;
    std::unique_ptr<Tree> m_tree;
    // The last m_hidden entries of the small list are out of sight: put
    // there by PopNewest (the last one first), each holding a plain value
    // nothing refers to, for CreateDeclared; no lookup sees them.
    static constexpr size_t kHidden = 4;
    size_t m_hidden = 0;
    size_t m_visible = 0; // m_small.size() - m_hidden
};

// References, and what GetValue needs of them.
#include "zrt/ref_value.h"
