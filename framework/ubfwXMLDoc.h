#pragma once
// The XML document class of the system: a libxml2 document with a default
// root element, path-based access to element texts, and loading and saving
// to files, streams and strings. Selections are XPath 1.0.
//
// Every text that goes into a document (element texts, attribute values)
// passes through XMLSafeText (platform/rtl/rtlXMLText.h, included here):
// a character XML 1.0 cannot carry becomes a blank, so every document the
// program writes can be read again. Writers that do not use this class
// (the rich-text format) call it themselves.
#include "platform/rtl/rtlSysUtils.h"
#include "platform/rtl/rtlXMLText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <libxml/tree.h>

class QIODevice;

// Raised for errors of the document itself: an invalid element name, a file
// that cannot be written.
class EXMLError : public Exception
{
public:
  using Exception::Exception;
};

// A non-owning handle to a node of a TbfwXMLDoc. It stays valid while the
// node is part of its document; NewDoc, Clear, a load and RemoveChild end it.
class TXMLNode
{
public:
  TXMLNode() = default;
  explicit TXMLNode(xmlNodePtr ANode) : FNode(ANode) {}

  bool IsNull() const { return FNode == nullptr; }
  explicit operator bool() const { return FNode != nullptr; }
  xmlNodePtr Handle() const { return FNode; }
  xmlDocPtr OwnerDocument() const { return FNode ? FNode->doc : nullptr; }
  bool operator==(const TXMLNode &AOther) const { return FNode == AOther.FNode; }

  // xmlElementType of the node (XML_ELEMENT_NODE, XML_ATTRIBUTE_NODE, ...).
  int NodeType() const { return FNode ? int(FNode->type) : 0; }
  bool IsElement() const { return FNode && FNode->type == XML_ELEMENT_NODE; }
  QString NodeName() const;

  // Text content: of an element all its descendant text; of an attribute its value.
  QString Text() const;
  // Replaces the content by one text node; the text is taken literally,
  // through XMLSafeText.
  void SetText(const QString &AText);

  bool HasAttribute(const QString &AName) const;
  QString Attribute(const QString &AName, const QString &ADefault = QString()) const;
  // The value goes in through XMLSafeText.
  void SetAttribute(const QString &AName, const QString &AValue);
  bool RemoveAttribute(const QString &AName);
  QStringList AttributeNames() const;

  // XPath 1.0 relative to this node; a malformed expression selects nothing.
  TXMLNode SelectSingleNode(const QString &AXPath) const;
  QList<TXMLNode> SelectNodes(const QString &AXPath) const;

  TXMLNode ParentNode() const;
  // Child elements, all or only those named AName.
  QList<TXMLNode> ChildElements(const QString &AName = QString()) const;
  TXMLNode FirstChildElement(const QString &AName = QString()) const;
  TXMLNode NextSiblingElement(const QString &AName = QString()) const;

  // Appends a new element as the last child; EXMLError for an invalid name.
  TXMLNode AppendElement(const QString &AName);
  // Unlinks and frees AChild; handles to it and its descendants end.
  bool RemoveChild(TXMLNode AChild);

  // The node serialised as UTF-8 text, unformatted.
  QString XML() const;

private:
  xmlNodePtr FNode = nullptr;
};

class TbfwXMLDoc
{
public:
  explicit TbfwXMLDoc(const QString &ARootNodeName);
  virtual ~TbfwXMLDoc();
  TbfwXMLDoc(const TbfwXMLDoc &) = delete;
  TbfwXMLDoc &operator=(const TbfwXMLDoc &) = delete;

  // Discards the document for a new one that holds only the declaration
  // version="1.0" encoding="ISO-8859-1".
  virtual void NewDoc();
  void Clear() { NewDoc(); }

  xmlDocPtr Doc() const { return FDoc; }
  const QString &RootNodeName() const { return FRootNodeName; }
  // The document element; created (named as given to the constructor, or
  // "root") when the document has none.
  TXMLNode RootNode();

  // The whole document as text, unformatted, with its declaration.
  QString XML() const;
  // Parses AValue into the document; a failure leaves an empty document and
  // ParseFailed() true.
  void SetXML(const QString &AValue) { LoadXML(AValue); }
  bool LoadXML(const QString &AXML);

  // A missing file gives a new document and no error; otherwise the bytes
  // follow their own declaration. False when the file did not parse.
  bool LoadFromFile(const QString &AFilename);
  // Written in the declared encoding, characters it lacks as character
  // references; EXMLError when the file cannot be written.
  void SaveToFile(const QString &AFilename) const;
  // The whole stream from its beginning, as Windows-1252 text unless it
  // starts with a UTF-8 BOM or declares UTF-8.
  bool LoadFromStream(QIODevice *AStream);
  // XML bytes as text, the way LoadFromStream reads them.
  static QString DecodeBytes(const QByteArray &ABytes);
  // XML as Windows-1252 bytes at the stream's position; characters the code
  // page lacks become character references.
  void SaveToStream(QIODevice *AStream) const;

  // Creates the root element when missing, then the document indented.
  QString GetXMLFormatted();

  // Nothing when ANodeText is empty; otherwise forces AXPath/ANodeName below
  // the root element and sets its text.
  TXMLNode AddNode(const QString &AXPath, const QString &ANodeName, const QString &ANodeText);

  // Text of the first node that APath selects below the root element.
  QString PathText(const QString &APath);
  void SetPathText(const QString &APath, const QString &AValue);

  // The outcome of the last load or parse: a document that failed to parse
  // is replaced by an empty one, and this tells callers not to save it over
  // the source.
  bool ParseFailed() const { return FParseFailed; }
  const QString &LastParseError() const { return FLastParseError; }

protected:
  // Replaces the document by ADoc (taken over) and clears the parse state.
  void SetDocument(xmlDocPtr ADoc);

private:
  bool ParseBytes(const QByteArray &ABytes, bool AIgnoreDeclaredEncoding,
                  const QString &ADeclaredEncoding);
  void ParseFailure(const QString &AMessage);
  QString Serialise(bool AFormat) const;

  QString FRootNodeName;
  xmlDocPtr FDoc = nullptr;
  bool FParseFailed = false;
  QString FLastParseError;
};

// Routines on single nodes.
bool GetNodeText(const TXMLNode &ANode, QString &AText);
bool GetNodeAttribute(const TXMLNode &ANode, const QString &AName, QString &AText);
bool SetNodeText(TXMLNode ANode, const QString &AText);
bool SetNodeAttribute(TXMLNode ANode, const QString &AName, const QString &AText);
// Walks APath ("options/stylesheet") step by step from AStartNode, selecting
// each step as XPath and creating a missing element by the step's name.
TXMLNode ForceNodePath(TXMLNode AStartNode, const QString &APath);

// Attributes of an element met by a streamed read; valid during the call.
class TbfwXMLStreamAttributes
{
public:
  TbfwXMLStreamAttributes(const xmlChar **AData, int ACount) : FData(AData), FCount(ACount) {}
  // The value (UTF-8) of the attribute ALocalName in the namespace
  // ANamespaceURI (none: an attribute without namespace); null when missing.
  QByteArray Value(const char *ALocalName, const char *ANamespaceURI = nullptr) const;

private:
  const xmlChar **FData;
  int FCount;
};

// What a streamed read reports; ADepth 0 is the root element. Texts come in
// UTF-8 pieces, with entities and character references resolved.
class TbfwXMLStreamHandler
{
public:
  virtual ~TbfwXMLStreamHandler() = default;
  virtual void StartElement(int ADepth, const char *ALocalName, const TbfwXMLStreamAttributes &AAttributes) = 0;
  virtual void Characters(int ADepth, const char *AText, int ALength) = 0;
  virtual void EndElement(int ADepth) = 0;
};

// Reads a file that is only read without building its document, piece by
// piece, so files of any size load fast and in little memory; the parser
// settings are TbfwXMLDoc's (no network, no DTD, entity declarations
// refused). False with AError (German) when the file is missing, unreadable
// or not well-formed; the handler may have heard part of it by then. An
// exception the handler throws stops the read and leaves this call.
bool bfwReadXMLStream(const QString &AFilename, TbfwXMLStreamHandler &AHandler, QString *AError = nullptr);
