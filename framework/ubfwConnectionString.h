#pragma once
// What is needed to open a database (connection string), its short address
// (URI) and the list of known databases with their last use, each kept as
// one line of comma text in the options.
#include "platform/rtl/rtlDateTime.h"
#include "platform/rtl/rtlClasses.h"

#include <QString>
#include <array>
#include <memory>
#include <vector>

enum TbfwConnectionStringProvider {
  cspUndefinded = 0,
  cspSQLOLEDB = 1,
  cspSQLNCLI = 2,
  cspACRFile = 3,
  cspACRMemory = 4,
  cspACRServer = 5
};

// Text of a provider in connection strings; empty for cspUndefinded.
QString ConnectionStringProviderText(TbfwConnectionStringProvider AProvider);

// Holds credentials: the password leaves this object only through
// SaveToString(true) and Password(); never log or show either.
class TbfwCustomConnectionString
{
public:
  static constexpr int DataCount = 11;
  static constexpr int MaxParamNameLength = 100;

  TbfwCustomConnectionString() = default;
  virtual ~TbfwCustomConnectionString() = default;

  // Removes the extra parameters only.
  void Clear();

  // "provider", "server", "database", "filename", then "user" and "password"
  // only with ASaveCredentials, then the extra parameters as "#name".
  QString SaveToString(bool ASaveCredentials) const;
  // Replaces every part; a missing item gives an empty value.
  void LoadFromString(const QString &AConnectionString);

  TbfwConnectionStringProvider Provider() const { return FProvider; }
  void SetProvider(TbfwConnectionStringProvider AValue) { FProvider = AValue; }
  QString ProviderStr() const { return ConnectionStringProviderText(FProvider); }
  // Unknown texts give cspUndefinded.
  void SetProviderStr(const QString &AValue);

  // Texts by index 0 .. DataCount-1; other indexes read empty and are ignored.
  QString Data(int AIndex) const;
  void SetData(int AIndex, const QString &AValue);

  QString Server() const { return Data(0); }
  void SetServer(const QString &AValue) { SetData(0, AValue); }
  QString Filename() const { return Data(1); }
  void SetFilename(const QString &AValue) { SetData(1, AValue); }
  QString Database() const { return Data(2); }
  void SetDatabase(const QString &AValue) { SetData(2, AValue); }
  QString User() const { return Data(3); }
  void SetUser(const QString &AValue) { SetData(3, AValue); }
  QString Password() const { return Data(4); }
  void SetPassword(const QString &AValue) { SetData(4, AValue); }

  // Extra parameters by name without regard to case; an empty value removes
  // the parameter. Names that are empty, hold "=" or are longer than
  // MaxParamNameLength are not stored.
  QString Params(const QString &AName) const;
  void SetParams(const QString &AName, const QString &AValue);
  // Names of the extra parameters, without the "#".
  QStringList ParamNames() const;

private:
  static bool IsValidParamName(const QString &AName);

  TbfwConnectionStringProvider FProvider = cspUndefinded;
  std::array<QString, DataCount> FData;
  // Items "#name=value".
  TStringList FParams;
};

class TbfwDBConnectionString : public TbfwCustomConnectionString
{
};

enum TbfwConnectionType { ctFile = 0, ctServer = 1 };

// "file://<file name>" or "server://<host>[:<port>][/<document>]".
class TbfwURI
{
public:
  TbfwURI() = default;

  // ctFile with everything empty and port 0.
  void Clear();

  QString URI() const;
  // A text without "://" is a file name.
  void SetURI(const QString &AValue);

  QString Filename() const { return FFilename; }
  // Also makes the address a file address.
  void SetFilename(const QString &AValue);
  QString Host() const { return FHost; }
  // Also makes the address a server address.
  void SetHost(const QString &AValue);
  QString Document() const { return FDocument; }
  void SetDocument(const QString &AValue) { FDocument = AValue; }
  TbfwConnectionType Protocol() const { return FProtocol; }
  void SetProtocol(TbfwConnectionType AValue) { FProtocol = AValue; }
  quint16 Port() const { return FPort; }
  void SetPort(quint16 AValue) { FPort = AValue; }

  // Same address: file names exactly (Linux paths have case), host names
  // without case, ports equal, documents without regard to case.
  bool SameAddress(const TbfwURI &AOther) const;

private:
  QString FFilename;
  TbfwConnectionType FProtocol = ctFile;
  QString FDocument;
  QString FHost;
  quint16 FPort = 0;
};

class TbfwCustomConnectionResource
{
public:
  TbfwCustomConnectionResource() = default;
  virtual ~TbfwCustomConnectionResource() = default;

  // Date 0, empty description, cleared URI.
  void Clear();

  TbfwURI &URI() { return *FURI; }
  const TbfwURI &URI() const { return *FURI; }
  // The stored description, or the file name or host when it is empty.
  QString Description() const;
  void SetDescription(const QString &AValue) { FDescription = AValue; }
  // 0 = never used.
  TDateTime LastUsedDate() const { return FLastUsedDate; }
  void SetLastUsedDate(TDateTime AValue) { FLastUsedDate = AValue; }

  // "u=<uri>", "d=<description>" when one is stored, "l=<date>" when used.
  QString Commatext() const;
  // A bad date reads as never used; URI and description are kept.
  void SetCommatext(const QString &AValue);

private:
  QString FDescription;
  std::unique_ptr<TbfwURI> FURI = std::make_unique<TbfwURI>();
  TDateTime FLastUsedDate = 0;
};

enum TbfwCustomConnectionResourcesSortMode {
  crsmLastDateDESC = 0,
  crsmDescription = 1,
  crsmURI = 2
};

class TbfwCustomConnectionResources
{
public:
  TbfwCustomConnectionResources() = default;
  virtual ~TbfwCustomConnectionResources() = default;
  TbfwCustomConnectionResources(const TbfwCustomConnectionResources &) = delete;
  TbfwCustomConnectionResources &operator=(const TbfwCustomConnectionResources &) = delete;

  // Appends an empty item that the list owns.
  TbfwCustomConnectionResource *Add();
  int Count() const { return int(FItems.size()); }
  TbfwCustomConnectionResource *Items(int AIndex) const { return FItems.at(AIndex).get(); }
  void Delete(int AIndex);
  void Clear() { FItems.clear(); }

  // The first item with the same address as AURI (a URI text or a plain
  // file name); nullptr when none.
  TbfwCustomConnectionResource *FindByURI(const QString &AURI) const;

  // The items' comma texts as one comma text, in list order.
  QString SaveToString() const;
  // Rebuilds the list in the order of SortMode.
  void LoadFromString(const QString &AValue);

  TbfwCustomConnectionResourcesSortMode SortMode() const { return FSortMode; }
  // Re-sorts the present items at once; none is lost and every item pointer
  // stays valid.
  void SetSortMode(TbfwCustomConnectionResourcesSortMode AValue);

private:
  void SortItems();

  TbfwCustomConnectionResourcesSortMode FSortMode = crsmLastDateDESC;
  std::vector<std::unique_ptr<TbfwCustomConnectionResource>> FItems;
};

class TbfwConnectionResources : public TbfwCustomConnectionResources
{
};
