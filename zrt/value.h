// Typed values of the script language. A value lives in place inside the
// CVariable that holds it (its holder); its virtual operations implement the
// operators, the conversions and the following of references.
#pragma once

#include "zrt/vocabulary.h"

#include <cstdint>
#include <string>

class CVariable;

class CValue
{
  public:
    CValue(int code, CVariable* holder) : m_code(code), m_holder(holder) {}
    virtual ~CValue() = default;
    CValue(const CValue&) = delete;
    CValue& operator=(const CValue&) = delete;

    virtual const char* TypeName() const { return ""; }
    // Applies a binary operator with this value as the left operand. Unknown
    // operators report "unknown binary op: %s" and succeed.
    virtual bool BinaryOp(int op, CVariable& right, CVariable& result);
    // Prefix operators; the base handles "&", "@" and "?".
    virtual bool UnaryOp(int op, CVariable& result);
    // The value this one leads to (itself unless it is a reference).
    virtual CValue* Deref() { return this; }
    virtual int32_t AsInt();
    virtual double AsFloat();
    virtual const std::string& AsString();
    // The variable this value finally stands for (the end of a reference
    // chain, or the holder).
    virtual CVariable* Owner() { return m_holder; }
    virtual CValue* TargetValue() { return this; }
    virtual bool OnRename() { return true; }
    // Constructs a copy of this value in dest's storage (dest's old value has
    // been destroyed).
    virtual void CopyInto(CVariable& dest) const = 0;

    int Code() const { return m_code; }
    bool IsRef() const { return (m_code & kTypeAnyRef) != 0; }
    CVariable* Holder() const { return m_holder; }

  protected:
    int m_code;
    CVariable* m_holder;
};

class CIntValue final : public CValue
{
  public:
    explicit CIntValue(CVariable* holder, int32_t v = 0) : CValue(kTypeInt, holder), m_value(v) {}
    const char* TypeName() const override { return "int"; }
    bool BinaryOp(int op, CVariable& right, CVariable& result) override;
    bool UnaryOp(int op, CVariable& result) override;
    int32_t AsInt() override { return m_value; }
    double AsFloat() override { return m_value; }
    void CopyInto(CVariable& dest) const override;

    int32_t m_value;
};

class CFloatValue final : public CValue
{
  public:
    explicit CFloatValue(CVariable* holder, double v = 0.0) : CValue(kTypeFloat, holder), m_value(v)
    {
    }
    const char* TypeName() const override { return "float"; }
    bool BinaryOp(int op, CVariable& right, CVariable& result) override;
    bool UnaryOp(int op, CVariable& result) override;
    int32_t AsInt() override;
    double AsFloat() override { return m_value; }
    void CopyInto(CVariable& dest) const override;

    double m_value;
};

class CStringValue final : public CValue
{
  public:
    // "+" and "+=" refuse a result longer than this (as strset does), so that
    // a text that doubles in a loop reports an error instead of exhausting
    // memory.
    static constexpr size_t kMaxLength = size_t{1} << 24;

  public:
    explicit CStringValue(CVariable* holder) : CValue(kTypeString, holder) {}
    CStringValue(CVariable* holder, std::string v)
        : CValue(kTypeString, holder), m_value(std::move(v))
    {
    }
    const char* TypeName() const override { return "string"; }
    bool BinaryOp(int op, CVariable& right, CVariable& result) override;
    const std::string& AsString() override { return m_value; }
    void CopyInto(CVariable& dest) const override;

    std::string m_value;
};

class CVoidValue final : public CValue
{
  public:
    explicit CVoidValue(CVariable* holder) : CValue(kTypeVoid, holder) {}
    const char* TypeName() const override { return "void"; }
    void CopyInto(CVariable& dest) const override;
};
