#pragma once
// The option store kept in the registry: each option is the value named
// category + "-" + key ("2-6") under one key.
#include "framework/ubfwOptions.h"
#include "platform/os/osRegistry.h"

class TbfwOptionsValuesRegistry : public TbfwOptionValues
{
public:
  // Opens APath under ARoot, creating it when missing (not possible on the
  // read-only machine root, whose values then read as empty).
  TbfwOptionsValuesRegistry(TRegistryRoot ARoot, const QString &APath);

  TRegistry &Registry() { return FRegistry; }

protected:
  std::unique_ptr<TbfwOptionValue> CreateItem(int ACategory, int AKey) override;

private:
  TRegistry FRegistry;
};

class TbfwOptionsValueRegistry : public TbfwOptionValue
{
public:
  using TbfwOptionValue::TbfwOptionValue;

  QString ValueName() const;

  // Reads the value by its registry type: strings as text, DWORD as integer,
  // an 8-byte binary as a Double; anything else is empty.
  void GetValue(QVariant &AValue) override;
  // Writes by kind: empty deletes, text as string, integer as DWORD, float
  // (and Currency) as 8-byte binary, Boolean as DWORD 0/1. An integer that
  // does not fit a DWORD is refused with an exception instead of being cut.
  void SetValue(const QVariant &AValue) override;
  // The stream's bytes become the binary value; an empty stream deletes it.
  void LoadFromStream(QIODevice *AStream) override;
  // A binary value's bytes are written to the stream, positioned at 0.
  void SaveToStream(QIODevice *AStream) override;

private:
  TRegistry &Reg() const;
};
