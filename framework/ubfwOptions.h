#pragma once
// Option values addressed by category and key ("2-6"), kept in stores that
// write each change through to their medium at once.
#include <QIODevice>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TbfwOptionValues;

// Kind of a value, by which a store chooses the medium's type:
// 1 text, 2 integer, 3 float (also dates and Currency), 4 Boolean, 0 anything
// else (empty, null).
int OptionValueKind(const QVariant &AValue);

class TbfwOptionValue
{
public:
  TbfwOptionValue(TbfwOptionValues *AOwner, int ACategory, int AKey);
  virtual ~TbfwOptionValue() = default;

  int Category() const { return FCategory; }
  int Key() const { return FKey; }
  TbfwOptionValues *Owner() const { return FOwner; }

  // Readers never raise: an empty value or one that does not convert gives
  // "", 0, 0.0 or false.
  QString AsString();
  int AsInteger();
  double AsFloat();
  bool AsBoolean();
  QVariant AsVariant();

  void SetAsString(const QString &AValue);
  void SetAsInteger(int AValue);
  void SetAsFloat(double AValue);
  void SetAsBoolean(bool AValue);

  virtual void GetValue(QVariant &AValue);
  // An invalid QVariant deletes the value from the medium.
  virtual void SetValue(const QVariant &AValue);
  virtual void LoadFromStream(QIODevice *AStream);
  virtual void SaveToStream(QIODevice *AStream);

protected:
  QVariant FValue;

private:
  TbfwOptionValues *FOwner;
  int FCategory;
  int FKey;
};

// A store: a collection of option values of one item class.
class TbfwOptionValues
{
public:
  TbfwOptionValues() = default;
  virtual ~TbfwOptionValues() = default;
  TbfwOptionValues(const TbfwOptionValues &) = delete;
  TbfwOptionValues &operator=(const TbfwOptionValues &) = delete;

  // The item of that category and key; a new empty item is appended when
  // there is none, so a lookup never fails.
  TbfwOptionValue *GetOption(int ACategory, int AKey);
  int Count() const { return int(FItems.size()); }
  TbfwOptionValue *Item(int AIndex) const { return FItems.at(AIndex).get(); }

  bool Active() const { return FActive; }
  void SetActive(bool AValue) { FActive = AValue; }

protected:
  virtual std::unique_ptr<TbfwOptionValue> CreateItem(int ACategory, int AKey);

private:
  std::vector<std::unique_ptr<TbfwOptionValue>> FItems;
  bool FActive = false;
};

// The holder of the stores, reached as Options of the application object.
class TbfwOptions
{
public:
  TbfwOptions();
  ~TbfwOptions();

  TbfwOptionValues *RegistryCurrent() const { return FRegistryCurrent.get(); }
  TbfwOptionValues *RegistryMachine() const { return FRegistryMachine.get(); }
  TbfwOptionValues *ApplicationFileCurrent() const { return FApplicationFileCurrent.get(); }
  TbfwOptionValues *Database() const { return FDatabase.get(); }
  TbfwOptionValues *DatabaseGlobal() const { return FDatabaseGlobal.get(); }
  TbfwOptionValues *TraloGlobalFile() const { return FTraloGlobalFile.get(); }

  void SetRegistryCurrent(std::unique_ptr<TbfwOptionValues> AStore) { FRegistryCurrent = std::move(AStore); }
  void SetRegistryMachine(std::unique_ptr<TbfwOptionValues> AStore) { FRegistryMachine = std::move(AStore); }
  void SetApplicationFileCurrent(std::unique_ptr<TbfwOptionValues> AStore)
  {
    FApplicationFileCurrent = std::move(AStore);
  }

private:
  std::unique_ptr<TbfwOptionValues> FDatabaseGlobal;
  std::unique_ptr<TbfwOptionValues> FNetworkFile;
  std::unique_ptr<TbfwOptionValues> FRegistryCurrent;
  std::unique_ptr<TbfwOptionValues> FDatabase;
  std::unique_ptr<TbfwOptionValues> FApplicationFileCurrent;
  std::unique_ptr<TbfwOptionValues> FApplicationFileMachine;
  std::unique_ptr<TbfwOptionValues> FRegistryMachine;
  std::unique_ptr<TbfwOptionValues> FTraloGlobalFile;
};
