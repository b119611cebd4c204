/*
 * Wraps libxml2 for the framework. TXMLNode is a light handle on a node of a document that
 * TbfwXMLDoc owns and frees. TbfwXMLDoc creates, parses, builds and saves that document, and free
 * routines read and write node text or create paths of elements. Parsing goes through ParseBytes
 * or the push parser of bfwReadXMLStream, and both refuse entity declarations and network access.
 * Most libxml2 calls run inside a TXMLErrorGuard, which keeps the first error for the German
 * messages. A failed load leaves an empty document and records the message; building and saving
 * errors throw EXMLError.
 */
#include "framework/ubfwXMLDoc.h"

#include "platform/rtl/rtlClasses.h"
#include "platform/rtl/rtlCodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstring>
#include <exception>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace {

// Larger documents are refused before anything is read into memory.
constexpr qint64 kMaxXMLBytes = 512 * 1024 * 1024;
// What a streamed read hands to the parser at a time.
constexpr int kStreamChunkBytes = 256 * 1024;

// Views the bytes as xmlChar without copying, so the QByteArray must outlive every use of the
// pointer.
const xmlChar *X(const QByteArray &ABytes) { return reinterpret_cast<const xmlChar *>(ABytes.constData()); }

QString FromX(const xmlChar *AText)
{
  // A null pointer gives an empty QString, so absent names and contents read as empty.
  return AText ? QString::fromUtf8(reinterpret_cast<const char *>(AText)) : QString();
}

// Takes over a string that libxml2 allocated.
QString TakeX(xmlChar *AText)
{
  // Converted before the free, since the QString holds its own copy; a null pointer is not freed.
  const QString r = FromX(AText);
  if (AText)
    xmlFree(AText);
  return r;
}

void EnsureParserInitialised()
{
  // xmlInitParser must run once before threads use the library.
  static const bool initialised = [] {
    // The static initialiser runs once even when several threads arrive together.
    xmlInitParser();
    return true;
  }();
  (void)initialised;
}

// Routes libxml2's messages of this thread into the guard for the length of
// one call, so nothing reaches stderr and no handler stays installed. The
// handlers are thread-local in libxml2, so documents on other threads are
// not affected.
class TXMLErrorGuard
{
public:
  // Keeps this thread's previous handlers for the destructor to restore, so guards can nest and
  // each one restores what it found.
  TXMLErrorGuard()
      : FOldStructured(xmlStructuredError), FOldStructuredContext(xmlStructuredErrorContext),
        FOldGeneric(xmlGenericError), FOldGenericContext(xmlGenericErrorContext)
  {
    EnsureParserInitialised();
    xmlSetStructuredErrorFunc(this, &TXMLErrorGuard::Structured);
    xmlSetGenericErrorFunc(this, &TXMLErrorGuard::Generic);
  }
  ~TXMLErrorGuard()
  {
    xmlSetStructuredErrorFunc(FOldStructuredContext, FOldStructured);
    xmlSetGenericErrorFunc(FOldGenericContext, FOldGeneric);
  }
  TXMLErrorGuard(const TXMLErrorGuard &) = delete;
  TXMLErrorGuard &operator=(const TXMLErrorGuard &) = delete;

  const QString &FirstError() const { return FFirstError; }

  static void Structured(void *AContext, xmlErrorPtr AError)
  {
    auto *self = static_cast<TXMLErrorGuard *>(AContext);
    // Warnings are below XML_ERR_ERROR and are dropped; only the first error or fatal error is
    // kept.
    if (!self || !AError || AError->level < XML_ERR_ERROR || !self->FFirstError.isEmpty())
      return;
    const QString msg = QString::fromUtf8(AError->message ? AError->message : "").trimmed();
    self->FFirstError = AError->line > 0 ? QStringLiteral("Zeile %1: %2").arg(AError->line).arg(msg) : msg;
  }
  // Swallows generic messages, so nothing is printed.
  static void Generic(void *, const char *, ...) {}

private:
  xmlStructuredErrorFunc FOldStructured;
  void *FOldStructuredContext;
  xmlGenericErrorFunc FOldGeneric;
  void *FOldGenericContext;
  QString FFirstError;
};

// Set while one parse runs on this thread; entity declarations stop it.
thread_local bool tEntityDeclRefused = false;

void RefuseEntityDecl(void *AContext, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *)
{
  // The flag tells the caller that a declaration, not a syntax error, ended the parse.
  tEntityDeclRefused = true;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(AContext));
}

void RefuseUnparsedEntityDecl(void *AContext, const xmlChar *, const xmlChar *, const xmlChar *,
                              const xmlChar *)
{
  tEntityDeclRefused = true;
  xmlStopParser(static_cast<xmlParserCtxtPtr>(AContext));
}

// The encoding named by an XML declaration at the start of the text, or empty.
QString DeclaredEncoding(const QByteArray &AHead)
{
  // Only the first 512 bytes are examined, and a UTF-8 byte-order mark before the declaration is
  // skipped.
  QByteArray head = AHead.left(512);
  if (head.startsWith("\xEF\xBB\xBF"))
    head.remove(0, 3);
  if (!head.startsWith("<?xml"))
    return {};
  // A declaration that is not closed within those bytes gives empty.
  const qsizetype end = head.indexOf("?>");
  if (end < 0)
    return {};
  // The value must start with a letter and close with the same quote it opened with. Example:
  // <?xml version="1.0" encoding='ISO-8859-1'?> gives "ISO-8859-1".
  static const QRegularExpression re(
      QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(head.left(end)));
  return m.hasMatch() ? m.captured(2) : QString();
}

// Builds the declaration by hand, so it names the document's stored encoding even though Serialise
// writes the body as UTF-8. A standalone value other than 1 or 0 adds nothing.
QByteArray DeclarationOf(xmlDocPtr ADoc)
{
  QByteArray r = "<?xml version=\"";
  r += ADoc->version ? reinterpret_cast<const char *>(ADoc->version) : "1.0";
  r += '"';
  if (ADoc->encoding) {
    r += " encoding=\"";
    r += reinterpret_cast<const char *>(ADoc->encoding);
    r += '"';
  }
  if (ADoc->standalone == 1)
    r += " standalone=\"yes\"";
  else if (ADoc->standalone == 0)
    r += " standalone=\"no\"";
  r += "?>";
  return r;
}

// Serialises ANode (or the whole document when ANode is null) into bytes of
// AEncoding (UTF-8 when null).
bool SaveToBytes(xmlDocPtr ADoc, xmlNodePtr ANode, const char *AEncoding, int AOptions, QByteArray &AOut)
{
  TXMLErrorGuard guard;
  // The buffer and the save context are freed on every path, and AOut is assigned only when both
  // the save and the close succeed.
  xmlBufferPtr buf = xmlBufferCreate();
  if (!buf)
    return false;
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, AEncoding ? AEncoding : "UTF-8", AOptions);
  if (!save) {
    xmlBufferFree(buf);
    return false;
  }
  // xmlSaveTree writes one node with its subtree; xmlSaveDoc writes the whole document.
  const long rc = ANode ? xmlSaveTree(save, ANode) : xmlSaveDoc(save, ADoc);
  const int closed = xmlSaveClose(save);
  const bool ok = rc >= 0 && closed >= 0;
  if (ok)
    AOut = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(buf)), xmlBufferLength(buf));
  xmlBufferFree(buf);
  return ok;
}

QList<TXMLNode> Select(xmlNodePtr ANode, const QString &AXPath, bool AFirstOnly)
{
  QList<TXMLNode> r;
  // A null node, a node outside a document or an empty expression selects nothing, and no context
  // is created.
  if (!ANode || !ANode->doc || AXPath.isEmpty())
    return r;
  TXMLErrorGuard guard;
  xmlXPathContextPtr ctx = xmlXPathNewContext(ANode->doc);
  if (!ctx)
    return r;
  // Relative paths start at ANode, and XPath errors go to the guard instead of stderr.
  ctx->node = ANode;
  ctx->error = &TXMLErrorGuard::Structured;
  ctx->userData = &guard;
  const QByteArray expr = AXPath.toUtf8();
  xmlXPathObjectPtr res = xmlXPathEvalExpression(X(expr), ctx);
  if (res && res->type == XPATH_NODESET && res->nodesetval) {
    for (int i = 0; i < res->nodesetval->nodeNr; ++i) {
      xmlNodePtr n = res->nodesetval->nodeTab[i];
      // Namespace nodes are copies that die with the result.
      if (!n || n->type == XML_NAMESPACE_DECL)
        continue;
      // TXMLNode holds only the pointer; the node stays in the document after res is freed.
      r.append(TXMLNode(n));
      if (AFirstOnly)
        break;
    }
  }
  if (res)
    xmlXPathFreeObject(res);
  xmlXPathFreeContext(ctx);
  return r;
}

// An empty name is rejected before the call; the 0 passed to xmlValidateName allows no blanks
// around the name.
bool IsValidName(const QByteArray &AName) { return !AName.isEmpty() && xmlValidateName(X(AName), 0) == 0; }

bool MatchesName(xmlNodePtr ANode, const QString &AName)
{
  // Only elements match, and an empty AName matches every element. The comparison uses the
  // prefixed name, as in "p:item".
  return ANode->type == XML_ELEMENT_NODE &&
         (AName.isEmpty() || TXMLNode(ANode).NodeName() == AName);
}

} // namespace

// ---------------------------------------------------------------- TXMLNode

QString TXMLNode::NodeName() const
{
  if (!FNode)
    return {};
  switch (FNode->type) {
  case XML_ELEMENT_NODE:
  case XML_ATTRIBUTE_NODE:
    // With a prefixed namespace the name is "prefix:name"; a default namespace gives the bare
    // name.
    if (FNode->ns && FNode->ns->prefix)
      return FromX(FNode->ns->prefix) + QLatin1Char(':') + FromX(FNode->name);
    return FromX(FNode->name);
  case XML_TEXT_NODE:
    return QStringLiteral("#text");
  case XML_CDATA_SECTION_NODE:
    return QStringLiteral("#cdata-section");
  case XML_COMMENT_NODE:
    return QStringLiteral("#comment");
  case XML_DOCUMENT_NODE:
    return QStringLiteral("#document");
  default:
    // Other node types give libxml2's own name field.
    return FromX(FNode->name);
  }
}

QString TXMLNode::Text() const
{
  if (!FNode)
    return {};
  TXMLErrorGuard guard;
  // For an element, xmlNodeGetContent joins the text of all descendants, so nested markup is
  // flattened.
  return TakeX(xmlNodeGetContent(FNode));
}

void TXMLNode::SetText(const QString &AText)
{
  if (!FNode)
    return;
  TXMLErrorGuard guard;
  // The text passes through XMLSafeText whatever the node's type.
  const QByteArray text = XMLSafeText(AText).toUtf8();
  switch (FNode->type) {
  case XML_ELEMENT_NODE: {
    // xmlNodeSetContent would read "&...;" as entity references; the text
    // goes in literally instead.
    xmlNodePtr child = FNode->children;
    // All children are removed, elements included, so the element ends with at most one text
    // child.
    while (child) {
      xmlNodePtr next = child->next;
      xmlUnlinkNode(child);
      xmlFreeNode(child);
      child = next;
    }
    // An empty text leaves the element without children.
    if (!text.isEmpty())
      xmlAddChild(FNode, xmlNewDocTextLen(FNode->doc, X(text), int(text.size())));
    break;
  }
  case XML_ATTRIBUTE_NODE:
    // The value is set through the owning element, keeping the attribute's namespace; an attribute
    // without a parent is left unchanged.
    if (FNode->parent)
      xmlSetNsProp(FNode->parent, FNode->ns, FNode->name, X(text));
    break;
  case XML_TEXT_NODE:
  case XML_CDATA_SECTION_NODE:
  case XML_COMMENT_NODE:
  case XML_PI_NODE:
    xmlNodeSetContent(FNode, X(text));
    break;
  // Document nodes and other types are left unchanged.
  default:
    break;
  }
}

bool TXMLNode::HasAttribute(const QString &AName) const
{
  // xmlHasProp also finds defaults from a DTD, so this may report an attribute that is not written
  // in the document.
  return IsElement() && xmlHasProp(FNode, X(AName.toUtf8())) != nullptr;
}

QString TXMLNode::Attribute(const QString &AName, const QString &ADefault) const
{
  if (!IsElement())
    return ADefault;
  // xmlGetProp returns a copy that TakeX frees. A missing attribute gives ADefault, while an empty
  // attribute gives empty.
  xmlChar *v = xmlGetProp(FNode, X(AName.toUtf8()));
  return v ? TakeX(v) : ADefault;
}

void TXMLNode::SetAttribute(const QString &AName, const QString &AValue)
{
  if (!IsElement())
    return;
  const QByteArray name = AName.toUtf8();
  // The name is checked before anything changes, so a bad name throws and leaves the node as it
  // was; the value is not checked.
  if (!IsValidName(name))
    throw EXMLError(QStringLiteral("Ungültiger XML-Attributname \"%1\".").arg(AName));
  TXMLErrorGuard guard;
  xmlSetProp(FNode, X(name), X(XMLSafeText(AValue).toUtf8()));
}

bool TXMLNode::RemoveAttribute(const QString &AName)
{
  if (!IsElement())
    return false;
  xmlAttrPtr a = xmlHasProp(FNode, X(AName.toUtf8()));
  // A default from a DTD is no attribute of the node.
  if (!a || a->type != XML_ATTRIBUTE_NODE)
    return false;
  // xmlRemoveProp unlinks and frees the attribute and returns 0 on success.
  return xmlRemoveProp(a) == 0;
}

QStringList TXMLNode::AttributeNames() const
{
  QStringList r;
  if (!IsElement())
    return r;
  // Attributes are listed in document order, prefixed ones as "prefix:name".
  for (xmlAttrPtr a = FNode->properties; a; a = a->next)
    r << TXMLNode(reinterpret_cast<xmlNodePtr>(a)).NodeName();
  return r;
}

TXMLNode TXMLNode::SelectSingleNode(const QString &AXPath) const
{
  const QList<TXMLNode> r = Select(FNode, AXPath, true);
  return r.isEmpty() ? TXMLNode() : r.first();
}

QList<TXMLNode> TXMLNode::SelectNodes(const QString &AXPath) const { return Select(FNode, AXPath, false); }

TXMLNode TXMLNode::ParentNode() const
{
  // The document node is never returned as a parent, so the root element has none.
  if (!FNode || !FNode->parent || FNode->parent->type == XML_DOCUMENT_NODE)
    return {};
  return TXMLNode(FNode->parent);
}

QList<TXMLNode> TXMLNode::ChildElements(const QString &AName) const
{
  QList<TXMLNode> r;
  if (!IsElement())
    return r;
  for (xmlNodePtr c = FNode->children; c; c = c->next)
    if (MatchesName(c, AName))
      r.append(TXMLNode(c));
  return r;
}

TXMLNode TXMLNode::FirstChildElement(const QString &AName) const
{
  if (!IsElement())
    return {};
  for (xmlNodePtr c = FNode->children; c; c = c->next)
    if (MatchesName(c, AName))
      return TXMLNode(c);
  return {};
}

TXMLNode TXMLNode::NextSiblingElement(const QString &AName) const
{
  // Attributes are skipped because their next links lead to other attributes. Text and comment
  // nodes may start the search.
  if (!FNode || FNode->type == XML_ATTRIBUTE_NODE)
    return {};
  for (xmlNodePtr c = FNode->next; c; c = c->next)
    if (MatchesName(c, AName))
      return TXMLNode(c);
  return {};
}

TXMLNode TXMLNode::AppendElement(const QString &AName)
{
  const QByteArray name = AName.toUtf8();
  // The name is checked before the parent, so an invalid name throws first, even on a null node.
  if (!IsValidName(name))
    throw EXMLError(QStringLiteral("Ungültiger XML-Elementname \"%1\".").arg(AName));
  if (!IsElement())
    throw EXMLError(QStringLiteral("Das Element \"%1\" kann hier nicht angelegt werden.").arg(AName));
  TXMLErrorGuard guard;
  // No namespace is set, so a prefixed name is stored as one plain name.
  xmlNodePtr n = xmlNewDocNode(FNode->doc, nullptr, X(name), nullptr);
  if (!n)
    throw EXMLError(QStringLiteral("Das Element \"%1\" konnte nicht angelegt werden.").arg(AName));
  return TXMLNode(xmlAddChild(FNode, n));
}

bool TXMLNode::RemoveChild(TXMLNode AChild)
{
  // Only a direct child can be removed; attributes hang in properties, not in children, and are
  // refused.
  if (!FNode || !AChild.FNode || AChild.FNode->parent != FNode || AChild.FNode->type == XML_ATTRIBUTE_NODE)
    return false;
  // The node is freed, so any TXMLNode still pointing at it or below it must not be used
  // afterwards.
  xmlUnlinkNode(AChild.FNode);
  xmlFreeNode(AChild.FNode);
  return true;
}

QString TXMLNode::XML() const
{
  QByteArray out;
  // Written as UTF-8 without a declaration; a null node and a failed save both give an empty text.
  if (!FNode || !SaveToBytes(FNode->doc, FNode, nullptr, XML_SAVE_NO_DECL, out))
    return {};
  return QString::fromUtf8(out);
}

// -------------------------------------------------------------- TbfwXMLDoc

TbfwXMLDoc::TbfwXMLDoc(const QString &ARootNodeName) : FRootNodeName(ARootNodeName)
{
  EnsureParserInitialised();
  // Runs the base NewDoc; a descendant that overrides it calls its own in
  // its constructor.
  TbfwXMLDoc::NewDoc();
}

TbfwXMLDoc::~TbfwXMLDoc()
{
  if (FDoc)
    xmlFreeDoc(FDoc);
}

void TbfwXMLDoc::NewDoc()
{
  TXMLErrorGuard guard;
  xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
  if (!doc)
    throw EXMLError(QStringLiteral("Das XML-Dokument konnte nicht angelegt werden."));
  // New documents declare ISO-8859-1, which SaveToFile writes and Serialise names. xmlStrdup gives
  // the document its own copy, which xmlFreeDoc releases.
  doc->encoding = xmlStrdup(BAD_CAST "ISO-8859-1");
  SetDocument(doc);
}

void TbfwXMLDoc::SetDocument(xmlDocPtr ADoc)
{
  // Passing the current document again keeps it; the parse state is reset in both cases.
  if (FDoc && FDoc != ADoc)
    xmlFreeDoc(FDoc);
  FDoc = ADoc;
  FParseFailed = false;
  FLastParseError.clear();
}

TXMLNode TbfwXMLDoc::RootNode()
{
  xmlNodePtr root = xmlDocGetRootElement(FDoc);
  if (root)
    return TXMLNode(root);
  // A document without a root gets one on first request, named FRootNodeName or "root" when that
  // is empty, so RootNode can change the document.
  const QByteArray name = (FRootNodeName.isEmpty() ? QStringLiteral("root") : FRootNodeName).toUtf8();
  if (!IsValidName(name))
    throw EXMLError(QStringLiteral("Ungültiger XML-Elementname \"%1\".").arg(QString::fromUtf8(name)));
  TXMLErrorGuard guard;
  root = xmlNewDocNode(FDoc, nullptr, X(name), nullptr);
  if (!root)
    throw EXMLError(QStringLiteral("Das Element \"%1\" konnte nicht angelegt werden.").arg(QString::fromUtf8(name)));
  // Adding the element to the document node makes it the root.
  xmlAddChild(reinterpret_cast<xmlNodePtr>(FDoc), root);
  return TXMLNode(root);
}

QString TbfwXMLDoc::Serialise(bool AFormat) const
{
  if (!FDoc)
    return {};
  QByteArray body;
  // The body is always UTF-8 without declaration; DeclarationOf supplies a declaration that names
  // the stored encoding, such as ISO-8859-1 for a new document.
  if (!SaveToBytes(FDoc, nullptr, nullptr, XML_SAVE_NO_DECL | (AFormat ? XML_SAVE_FORMAT : 0), body))
    return {};
  return QString::fromUtf8(QByteArray(DeclarationOf(FDoc) + '\n' + body));
}

QString TbfwXMLDoc::XML() const { return Serialise(false); }

QString TbfwXMLDoc::GetXMLFormatted()
{
  // The root is created first, so an empty document still yields its root element.
  RootNode();
  return Serialise(true);
}

bool TbfwXMLDoc::LoadXML(const QString &AXML)
{
  QString text = AXML;
  // A leading byte-order-mark character is dropped before the text is encoded as UTF-8.
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  // The text is already decoded; whatever its declaration names (usually
  // ISO-8859-1) is kept for saving but not used for reading.
  const QString declared = DeclaredEncoding(text.left(512).toLatin1());
  // Parsed as UTF-8 whatever the declaration says; ParseBytes then stores the declared name on the
  // document.
  return ParseBytes(text.toUtf8(), true, declared);
}

bool TbfwXMLDoc::ParseBytes(const QByteArray &ABytes, bool AIgnoreDeclaredEncoding,
                            const QString &ADeclaredEncoding)
{
  // The limit is checked before a parser is created.
  if (ABytes.size() > kMaxXMLBytes) {
    ParseFailure(QStringLiteral("Das XML-Dokument ist zu gross."));
    return false;
  }
  TXMLErrorGuard guard;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    ParseFailure(QStringLiteral("Der XML-Parser konnte nicht angelegt werden."));
    return false;
  }
  // No entity is declared in the documents of the system; refusing every
  // declaration keeps external entities and entity expansion bombs out.
  ctxt->sax->entityDecl = &RefuseEntityDecl;
  ctxt->sax->unparsedEntityDecl = &RefuseUnparsedEntityDecl;
  // Reset before the parse, so a flag from an earlier parse on this thread cannot carry over.
  tEntityDeclRefused = false;

  // NONET forbids network fetches. NOBLANKS drops whitespace-only text between elements, so
  // indented and compact versions of a document parse to the same tree.
  int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS;
  if (AIgnoreDeclaredEncoding)
    options |= XML_PARSE_IGNORE_ENC;
  // The 512 MB limit keeps the size within int.
  xmlDocPtr doc = xmlCtxtReadMemory(ctxt, ABytes.constData(), int(ABytes.size()), nullptr,
                                    AIgnoreDeclaredEncoding ? "UTF-8" : nullptr, options);
  // Read and cleared at once, so the thread-local is clean for the next parse.
  const bool refused = tEntityDeclRefused;
  tEntityDeclRefused = false;
  // A document that libxml2 returns without being well formed is discarded as well.
  const bool ok = doc && ctxt->wellFormed && !refused;
  xmlFreeParserCtxt(ctxt);
  if (!ok) {
    if (doc)
      xmlFreeDoc(doc);
    QString msg;
    // The entity refusal takes precedence over libxml2's first error, and a general message is the
    // last resort.
    if (refused)
      msg = QStringLiteral("Das XML-Dokument enthält Entitätsdeklarationen und wird nicht gelesen.");
    else if (!guard.FirstError().isEmpty())
      msg = guard.FirstError();
    else
      msg = QStringLiteral("Das XML-Dokument ist ungültig.");
    ParseFailure(msg);
    return false;
  }
  // Replaces whatever encoding libxml2 recorded with the one the text declared, or with none, so
  // SaveToFile writes in the declared encoding.
  if (AIgnoreDeclaredEncoding) {
    if (doc->encoding)
      xmlFree(const_cast<xmlChar *>(doc->encoding));
    doc->encoding = ADeclaredEncoding.isEmpty() ? nullptr : xmlStrdup(X(ADeclaredEncoding.toLatin1()));
  }
  SetDocument(doc);
  return true;
}

void TbfwXMLDoc::ParseFailure(const QString &AMessage)
{
  // Leaves a fresh empty document instead of a half-read one. NewDoc clears both fields through
  // SetDocument, so they are set after it.
  TbfwXMLDoc::NewDoc();
  FParseFailed = true;
  FLastParseError = AMessage;
}

bool TbfwXMLDoc::LoadFromFile(const QString &AFilename)
{
  const QFileInfo info(AFilename);
  // A missing file is not an error: it gives a new empty document and true.
  if (!info.exists()) {
    NewDoc();
    return true;
  }
  QFile f(AFilename);
  if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
    ParseFailure(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(AFilename));
    return false;
  }
  if (f.size() > kMaxXMLBytes) {
    ParseFailure(QStringLiteral("Die Datei \"%1\" ist zu gross.").arg(AFilename));
    return false;
  }
  // Here the bytes are parsed with their own declared encoding, or with libxml2's detection.
  return ParseBytes(f.readAll(), false, QString());
}

void TbfwXMLDoc::SaveToFile(const QString &AFilename) const
{
  // The document is saved in its declared encoding; with none, SaveToBytes uses UTF-8.
  const char *encoding = FDoc->encoding ? reinterpret_cast<const char *>(FDoc->encoding) : nullptr;
  QByteArray bytes;
  if (!SaveToBytes(FDoc, nullptr, encoding, 0, bytes))
    throw EXMLError(QStringLiteral("Das XML-Dokument kann nicht in der Codierung \"%1\" gespeichert werden.")
                        .arg(QString::fromLatin1(encoding)));
  // Written beside the target and renamed, so a failed save keeps the old file.
  QSaveFile f(AFilename);
  // A short write counts as failure, and commit replaces the target only after everything was
  // written.
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw EXMLError(QStringLiteral("Die Datei \"%1\" kann nicht gespeichert werden.").arg(AFilename));
}

bool TbfwXMLDoc::LoadFromStream(QIODevice *AStream)
{
  if (!AStream || !AStream->isReadable()) {
    ParseFailure(QStringLiteral("Der Datenstrom kann nicht gelesen werden."));
    return false;
  }
  // A random-access device is size-checked up front and read from position 0. A sequential one is
  // only limited while reading.
  if (!AStream->isSequential()) {
    if (AStream->size() > kMaxXMLBytes) {
      ParseFailure(QStringLiteral("Das XML-Dokument ist zu gross."));
      return false;
    }
    AStream->seek(0);
  }
  QByteArray bytes;
  char chunk[65536];
  for (;;) {
    // read gives 0 at the end and -1 on an error; both end the loop.
    const qint64 n = AStream->read(chunk, sizeof chunk);
    if (n <= 0)
      break;
    // Checked before appending, so the buffer never grows beyond kMaxXMLBytes.
    if (bytes.size() + n > kMaxXMLBytes) {
      ParseFailure(QStringLiteral("Das XML-Dokument ist zu gross."));
      return false;
    }
    bytes.append(chunk, n);
  }
  // Decoded to text first; LoadXML then parses it as UTF-8 and keeps the declared encoding.
  return LoadXML(DecodeBytes(bytes));
}

QString TbfwXMLDoc::DecodeBytes(const QByteArray &ABytes)
{
  // A UTF-8 byte-order mark decides first, then a declaration naming UTF-8 in any case; everything
  // else goes through Cp1252ToUnicode.
  if (ABytes.startsWith("\xEF\xBB\xBF"))
    return QString::fromUtf8(ABytes.constData() + 3, ABytes.size() - 3);
  if (DeclaredEncoding(ABytes).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0)
    return QString::fromUtf8(ABytes);
  return Cp1252ToUnicode(ABytes);
}

void TbfwXMLDoc::SaveToStream(QIODevice *AStream) const
{
  if (!AStream || !AStream->isWritable())
    throw EXMLError(QStringLiteral("Der Datenstrom kann nicht geschrieben werden."));
  const QString xml = XML();
  QString text;
  text.reserve(xml.size());
  // Characters the target code page cannot hold become numeric character references. A surrogate
  // pair becomes one reference for its code point, so U+1F600 is written "&#128512;".
  for (qsizetype i = 0; i < xml.size(); ++i) {
    const QChar c = xml.at(i);
    if (c.isHighSurrogate() && i + 1 < xml.size() && xml.at(i + 1).isLowSurrogate()) {
      text += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, xml.at(i + 1)));
      ++i;
    } else if (!IsCp1252Representable(QString(c))) {
      text += QStringLiteral("&#%1;").arg(int(c.unicode()));
    } else {
      text += c;
    }
  }
  const QByteArray bytes = UnicodeToCp1252(text);
  if (AStream->write(bytes) != bytes.size())
    throw EXMLError(QStringLiteral("Der Datenstrom kann nicht geschrieben werden."));
}

TXMLNode TbfwXMLDoc::AddNode(const QString &AXPath, const QString &ANodeName, const QString &ANodeText)
{
  // An empty text creates nothing and returns a null node.
  if (ANodeText.isEmpty())
    return {};
  // Missing elements are created below the root. Example: AddNode("a/b", "c", "x") on an empty
  // document gives <root><a><b><c>x</c></b></a></root>.
  TXMLNode node = ForceNodePath(RootNode(), AXPath + QLatin1Char('/') + ANodeName);
  SetNodeText(node, ANodeText);
  return node;
}

QString TbfwXMLDoc::PathText(const QString &APath)
{
  return RootNode().SelectSingleNode(APath).Text();
}

void TbfwXMLDoc::SetPathText(const QString &APath, const QString &AValue)
{
  TXMLNode root = RootNode();
  TXMLNode node = root.SelectSingleNode(APath);
  if (node.IsNull()) {
    TXMLNode forced = ForceNodePath(root, APath);
    // The path is looked up again after forcing, since the node ForceNodePath reaches may differ
    // from what the XPath selects; the forced node serves when the lookup still finds nothing.
    node = root.SelectSingleNode(APath);
    if (node.IsNull())
      node = forced;
  }
  SetNodeText(node, AValue);
}

// --------------------------------------------------------- node routines

bool GetNodeText(const TXMLNode &ANode, QString &AText)
{
  AText = ANode.Text();
  // AText is set even for a null node (to empty); the result only tells whether the node existed.
  return !ANode.IsNull();
}

bool GetNodeAttribute(const TXMLNode &ANode, const QString &AName, QString &AText)
{
  AText.clear();
  // HasAttribute counts defaults from a DTD too, and Attribute then returns their value.
  if (!ANode.HasAttribute(AName))
    return false;
  AText = ANode.Attribute(AName);
  return true;
}

bool SetNodeText(TXMLNode ANode, const QString &AText)
{
  if (ANode.IsNull())
    return false;
  ANode.SetText(AText);
  return true;
}

bool SetNodeAttribute(TXMLNode ANode, const QString &AName, const QString &AText)
{
  if (!ANode.IsElement())
    return false;
  ANode.SetAttribute(AName, AText);
  return true;
}

TXMLNode ForceNodePath(TXMLNode AStartNode, const QString &APath)
{
  if (AStartNode.IsNull())
    return {};
  TStringList steps;
  steps.Delimiter = QLatin1Char('/');
  steps.StrictDelimiter = false;
  steps.SetDelimitedText(APath);
  TXMLNode current = AStartNode;
  for (int i = 0; i < steps.Count(); ++i) {
    const QString &step = steps[i];
    // A leading, trailing or doubled "/" gives an empty step, which names nothing.
    if (step.isEmpty())
      continue;
    // Each step is evaluated as XPath from the current node; one that selects nothing is appended
    // as an element name, so a step such as "a[@x]" throws in AppendElement.
    TXMLNode next = current.SelectSingleNode(step);
    if (next.IsNull())
      next = current.AppendElement(step);
    current = next;
  }
  return current;
}

// ---------------------------------------------------------------------------
// Streamed reading

QByteArray TbfwXMLStreamAttributes::Value(const char *ALocalName, const char *ANamespaceURI) const
{
  // Five pointers per attribute: local name, prefix, URI, value, value end.
  for (int i = 0; i < FCount; ++i) {
    // Example: for the second attribute (i 1), the value runs from FData[8] to FData[9].
    const xmlChar **a = FData + 5 * i;
    if (xmlStrcmp(a[0], reinterpret_cast<const xmlChar *>(ALocalName)) != 0)
      continue;
    // With a URI, the attribute must carry that namespace; without one it must carry none, so a
    // prefixed attribute is not found by its local name alone.
    if (ANamespaceURI ? !a[2] || xmlStrcmp(a[2], reinterpret_cast<const xmlChar *>(ANamespaceURI)) != 0 : a[2] != nullptr)
      continue;
    // The value is not terminated in the parser's buffer, so its length comes from the end
    // pointer.
    return QByteArray(reinterpret_cast<const char *>(a[3]), int(a[4] - a[3]));
  }
  return QByteArray();
}

namespace {

struct TStreamState
{
  TbfwXMLStreamHandler *Handler = nullptr;
  xmlParserCtxtPtr Context = nullptr;
  // Count of open elements: the root element is reported at depth 0, its children at 1.
  int Depth = 0;
  bool EntityDeclRefused = false;
  // What the handler threw; it must not cross libxml2's C frames, so the
  // parse stops and the exception goes on once the parser is freed.
  std::exception_ptr Failure;
};

template <typename TStep>
void Guarded(TStreamState *AState, TStep &&AStep)
{
  // After a failure no further event reaches the handler, even if libxml2 delivers more before it
  // stops.
  if (AState->Failure)
    return;
  try {
    AStep();
  } catch (...) {
    // Kept instead of rethrown here, since the exception must not unwind through libxml2.
    AState->Failure = std::current_exception();
    xmlStopParser(AState->Context);
  }
}

void StreamStart(void *AState, const xmlChar *ALocalName, const xmlChar *, const xmlChar *, int, const xmlChar **,
                 int ACount, int, const xmlChar **AAttributes)
{
  auto *s = static_cast<TStreamState *>(AState);
  // Depth grows even when the handler has failed, so start and end stay paired.
  const int depth = s->Depth++;
  Guarded(s, [&] {
    s->Handler->StartElement(depth, reinterpret_cast<const char *>(ALocalName),
                             TbfwXMLStreamAttributes(AAttributes, ACount));
  });
}

void StreamEnd(void *AState, const xmlChar *, const xmlChar *, const xmlChar *)
{
  auto *s = static_cast<TStreamState *>(AState);
  const int depth = --s->Depth;
  Guarded(s, [&] { s->Handler->EndElement(depth); });
}

void StreamText(void *AState, const xmlChar *AText, int ALength)
{
  auto *s = static_cast<TStreamState *>(AState);
  // Text belongs to the innermost open element, at Depth - 1; CDATA and ignorable whitespace reach
  // the same handler.
  Guarded(s, [&] { s->Handler->Characters(s->Depth - 1, reinterpret_cast<const char *>(AText), ALength); });
}

void StreamRefuseEntity(void *AState)
{
  auto *s = static_cast<TStreamState *>(AState);
  s->EntityDeclRefused = true;
  xmlStopParser(s->Context);
}

void StreamEntityDecl(void *AState, const xmlChar *, int, const xmlChar *, const xmlChar *, xmlChar *)
{
  StreamRefuseEntity(AState);
}

void StreamUnparsedEntityDecl(void *AState, const xmlChar *, const xmlChar *, const xmlChar *, const xmlChar *)
{
  StreamRefuseEntity(AState);
}

} // namespace

bool bfwReadXMLStream(const QString &AFilename, TbfwXMLStreamHandler &AHandler, QString *AError)
{
  // AError is optional; every failure returns false and fills it when given.
  const auto fail = [AError](const QString &AMessage) {
    if (AError)
      *AError = AMessage;
    return false;
  };
  QFile f(AFilename);
  if (!QFileInfo(AFilename).isFile() || !f.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(AFilename));

  TXMLErrorGuard guard;
  // Only what the reader needs: no document, no DTD, no entities but the
  // predefined ones.
  xmlSAXHandler sax;
  // Zeroed, so every callback not set below stays null. XML_SAX2_MAGIC makes libxml2 call
  // startElementNs and endElementNs.
  memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = &StreamStart;
  sax.endElementNs = &StreamEnd;
  sax.characters = &StreamText;
  sax.cdataBlock = &StreamText;
  sax.ignorableWhitespace = &StreamText;
  sax.entityDecl = &StreamEntityDecl;
  sax.unparsedEntityDecl = &StreamUnparsedEntityDecl;
  TStreamState state;
  state.Handler = &AHandler;
  // The file goes to the parser piece by piece, so a file of any size is
  // read in little memory; handed over whole, a file above libxml2's lookup
  // limit (10 MB) would be refused unless XML_PARSE_HUGE lifted its other
  // limits as well. The first bytes tell the parser the encoding.
  QByteArray chunk(kStreamChunkBytes, Qt::Uninitialized);
  // Only 4 bytes go into the context, enough for encoding detection. n is 0 for an empty file,
  // which then fails as not well formed.
  qint64 n = f.read(chunk.data(), 4);
  if (n < 0)
    return fail(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(AFilename));
  state.Context = xmlCreatePushParserCtxt(&sax, &state, chunk.constData(), int(n), nullptr);
  if (!state.Context)
    return fail(QStringLiteral("Der XML-Parser konnte nicht angelegt werden."));
  // Only NONET is set, so no external resource is fetched over the network.
  xmlCtxtUseOptions(state.Context, XML_PARSE_NONET);
  bool readFailed = false;
  for (;;) {
    n = f.read(chunk.data(), chunk.size());
    if (n < 0) {
      readFailed = true;
      break;
    }
    // The final call with no bytes tells the parser the document has ended, so an unclosed element
    // is reported.
    xmlParseChunk(state.Context, chunk.constData(), int(n), n == 0);
    // A fatal error stops the parser: the rest of the file is not read.
    if (n == 0 || state.Context->disableSAX || state.Failure)
      break;
  }
  // Taken before the context is freed, since wellFormed lives in it.
  const bool ok = !readFailed && state.Context->wellFormed && !state.EntityDeclRefused && !state.Failure;
  xmlFreeParserCtxt(state.Context);
  // Rethrown only after the parser is freed, so the context is not lost, and it takes precedence
  // over every other failure.
  if (state.Failure)
    std::rethrow_exception(state.Failure);
  if (ok)
    return true;
  if (readFailed)
    return fail(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(AFilename));
  if (state.EntityDeclRefused)
    return fail(QStringLiteral("Das XML-Dokument enthält Entitätsdeklarationen und wird nicht gelesen."));
  // A read error comes first, then an entity refusal, then libxml2's first error or the general
  // message.
  return fail(guard.FirstError().isEmpty() ? QStringLiteral("Das XML-Dokument ist ungültig.") : guard.FirstError());
}
