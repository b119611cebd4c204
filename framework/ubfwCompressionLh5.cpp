/*
 * Implements the LHA -lh5- format: LZ77 matching over an 8 KiB window, with the resulting
 * literals, lengths and distances coded in blocks by canonical Huffman tables. The encoder finds
 * matches through hash chains with one step of lazy evaluation and buffers up to about 16 KB of
 * codes per block. It then writes the block's code count, its three tables and the codes through
 * TBitWriter. The decoder reads the same block header into TDecodeTable lookups via TBitReader and
 * rebuilds the bytes in a window buffer that it flushes in 64 KiB pieces. The TReadFunc and
 * TWriteFunc callbacks are held by reference and must outlive the reader and writer.
 */
#include "framework/ubfwCompressionLh5.h"

#include "framework/ubfwCompression.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Lh5 {
namespace {

// An 8 KiB window; the 14 position symbols, bit lengths 0 to 13, reach distances up to 8192.
constexpr int DICBIT = 13;
constexpr int DICSIZ = 1 << DICBIT;
constexpr int MAXMATCH = 256;
constexpr int THRESHOLD = 3;
// Literal/length alphabet: 256 literals followed by the 254 match lengths 3 to 256.
constexpr int NC = 255 + MAXMATCH + 2 - THRESHOLD; // 510
constexpr int CBIT = 9;
constexpr int NP = DICBIT + 1; // 14
constexpr int PBIT = 4;
// Alphabet for the code lengths of the C table: 0 to 2 encode runs of zero lengths, 3 to 18 are
// the lengths 1 to 16.
constexpr int NT = 16 + 3; // 19
constexpr int TBIT = 5;
constexpr int NPT = NT;
constexpr int MAXCODELEN = 16;

[[noreturn]] void Corrupt() { throw ECorruptFile(); }

// ---------------------------------------------------------------- decoder

// MSB-first bit reader over pieces of input. Past the end it delivers zero
// bits, because a valid stream is peeked beyond its last code; whether such
// bits were really consumed is asked separately through Overrun().
class TBitReader
{
public:
  explicit TBitReader(const TReadFunc &ARead) : FRead(ARead) {}

  // FCount counts the valid bits at the top of FBuf; TDecodeTable::Decode peeks at FBuf directly,
  // so its top 16 bits must be current after a Refill.
  quint64 FBuf = 0; // valid bits left-aligned
  int FCount = 0;

  // Afterwards at least 49 bits are valid: enough for one literal/length
  // code, one position code and its extra bits.
  inline void Refill()
  {
    // Loads 8 bytes but advances only over the whole bytes that fit, leaving FCount between 56 and
    // 63. Example: FCount 10 advances 6 bytes and ends at 58, which equals 10 | 56. The bits ORed
    // in below belong to bytes not yet advanced over, and the next refill ORs the same values in
    // again.
    if (FEnd - FPtr >= 8) {
      const quint64 W = qFromBigEndian<quint64>(FPtr);
      FBuf |= W >> FCount;
      FPtr += (63 - FCount) >> 3;
      FCount |= 56;
    } else {
      RefillSlow();
    }
  }

  inline void Consume(int N)
  {
    FBuf <<= N;
    FCount -= N;
  }

  inline unsigned GetBits(int N) // 1 <= N <= 16
  {
    const unsigned V = unsigned(FBuf >> (64 - N));
    Consume(N);
    return V;
  }

  // True once bits behind the end of the input have been consumed.
  inline bool Overrun() const { return FPadBytes != 0 && FPadBytes * 8 > FCount; }

private:
  void RefillSlow()
  {
    // Works byte by byte across piece boundaries; FPiece keeps the current piece alive while FPtr
    // points into it. Once the callback has returned an empty piece, each further byte is a zero
    // byte counted in FPadBytes.
    while (FCount <= 48) {
      if (FPtr == FEnd) {
        if (!FEof) {
          FPiece = FRead();
          if (!FPiece.isEmpty()) {
            FPtr = reinterpret_cast<const uchar *>(FPiece.constData());
            FEnd = FPtr + FPiece.size();
            continue;
          }
          FEof = true;
        }
        ++FPadBytes;
      } else {
        FBuf |= quint64(*FPtr++) << (56 - FCount);
      }
      FCount += 8;
    }
  }

  const TReadFunc &FRead;
  QByteArray FPiece;
  const uchar *FPtr = nullptr;
  const uchar *FEnd = nullptr;
  bool FEof = false;
  qint64 FPadBytes = 0;
};

// Canonical Huffman decoding table: codes up to PB bits through one lookup,
// longer ones (rare) through the per-length code ranges.
template <int NSym, int PB>
class TDecodeTable
{
public:
  static constexpr quint32 LONGCODE = 0xFFFFFFFFu;

  // Every entry carries length 0, so the lone symbol of a one-symbol table is decoded without
  // consuming bits, matching an encoder that writes it as a zero-length code.
  void SetSingle(int ASym) { std::fill(std::begin(FEntry), std::end(FEntry), quint32(ASym)); }

  // False when the lengths do not form a complete prefix code.
  bool Build(const quint8 *ALen)
  {
    int Count[MAXCODELEN + 1] = {};
    for (int I = 0; I < NSym; ++I)
      ++Count[ALen[I]];
    // FStart[L] is the first length-L code left-aligned to 16 bits, and the spans must add up to
    // exactly 65536. Example: lengths 1, 2, 2 give FStart 0, 32768 and 65536. All-zero lengths and
    // over- or under-full sets fail.
    FStart[1] = 0;
    for (int L = 1; L <= MAXCODELEN; ++L)
      FStart[L + 1] = FStart[L] + (quint32(Count[L]) << (MAXCODELEN - L));
    if (FStart[MAXCODELEN + 1] != (1u << MAXCODELEN))
      return false;
    int Next[MAXCODELEN + 2];
    // FOffset[L] is where the length-L symbols start in FSorted; within one length the symbols
    // keep index order, the canonical order in which the encoder assigns codes.
    FOffset[1] = 0;
    for (int L = 1; L <= MAXCODELEN; ++L)
      FOffset[L + 1] = FOffset[L] + Count[L];
    std::copy(std::begin(FOffset), std::end(FOffset), Next);
    for (int I = 0; I < NSym; ++I)
      if (ALen[I] != 0)
        FSorted[Next[ALen[I]]++] = quint16(I);
    int Fill = 0;
    // Canonical codes of up to PB bits are consecutive, so filling spans of 2^(PB-L) entries in
    // order puts each code at its own prefix; the entries left over are exactly the prefixes of
    // longer codes.
    for (int L = 1; L <= PB; ++L) {
      const int Span = 1 << (PB - L);
      for (int K = FOffset[L]; K < FOffset[L + 1]; ++K) {
        const quint32 E = FSorted[K] | (quint32(L) << 16);
        std::fill(FEntry + Fill, FEntry + Fill + Span, E);
        Fill += Span;
      }
    }
    std::fill(FEntry + Fill, std::end(FEntry), LONGCODE);
    return true;
  }

  inline int Decode(TBitReader &R) const
  {
    // V is the next 16 bits. The lookup uses its top PB bits. For a longer code, the length is the
    // first L whose range V lies below, and the symbol's rank within that length is (V -
    // FStart[L]) >> (16 - L).
    const quint32 V = quint32(R.FBuf >> 48);
    const quint32 E = FEntry[V >> (16 - PB)];
    if (E != LONGCODE) {
      R.Consume(int(E >> 16));
      return int(E & 0xFFFF);
    }
    for (int L = PB + 1; L <= MAXCODELEN; ++L)
      if (V < FStart[L + 1]) {
        R.Consume(L);
        return FSorted[FOffset[L] + ((V - FStart[L]) >> (16 - L))];
      }
    Corrupt(); // unreachable for a complete code
  }

private:
  quint32 FEntry[1 << PB];
  quint32 FStart[MAXCODELEN + 2];
  int FOffset[MAXCODELEN + 2];
  quint16 FSorted[NSym];
};

struct TDecoderTables
{
  // C decodes literals and lengths through a 4096-entry lookup, T decodes the code lengths of C,
  // and P decodes the bit length of a distance.
  TDecodeTable<NC, 12> C;
  TDecodeTable<NPT, 8> T;
  TDecodeTable<NP, 8> P;
};

template <int NSym, int PB>
void ReadPtLen(TBitReader &R, TDecodeTable<NSym, PB> &ATable, int ANbit, int ASpecial)
{
  R.Refill();
  const int N = int(R.GetBits(ANbit));
  // A count of 0 means one symbol stands for every code; it follows in the next ANbit bits.
  if (N == 0) {
    const int C = int(R.GetBits(ANbit));
    if (C >= NSym)
      Corrupt();
    ATable.SetSingle(C);
    return;
  }
  if (N > NSym)
    Corrupt();
  quint8 Len[NSym] = {};
  int I = 0;
  while (I < N) {
    R.Refill();
    // A length takes 3 bits; the value 7 continues with one 1 bit per further step and a closing
    // 0. Example: length 9 is 111 1 1 0, six bits, which is 9 - 3.
    int C = int(R.FBuf >> 61);
    if (C == 7) {
      quint64 Mask = quint64(1) << 60;
      while (R.FBuf & Mask) {
        Mask >>= 1;
        if (++C > MAXCODELEN)
          Corrupt();
      }
    }
    R.Consume(C < 7 ? 3 : C - 3);
    Len[I++] = quint8(C);
    // After the ASpecial-th length, a 2-bit count skips up to 3 zero lengths; an ASpecial of -1
    // never triggers this.
    if (I == ASpecial) {
      const int Run = int(R.GetBits(2));
      if (I + Run > NSym)
        Corrupt();
      I += Run;
    }
  }
  if (!ATable.Build(Len))
    Corrupt();
}

void ReadCLen(TBitReader &R, TDecoderTables &T)
{
  R.Refill();
  const int N = int(R.GetBits(CBIT));
  if (N == 0) {
    const int C = int(R.GetBits(CBIT));
    if (C >= NC)
      Corrupt();
    T.C.SetSingle(C);
    return;
  }
  if (N > NC)
    Corrupt();
  quint8 Len[NC] = {};
  int I = 0;
  while (I < N) {
    R.Refill();
    const int C = T.T.Decode(R);
    // T symbols 0, 1 and 2 are runs of zero lengths (1, 3 to 18, 20 to 531), and any other symbol
    // S is the length S - 2. Example: symbol 1 followed by the 4 bits 0101 skips 8 entries.
    if (C <= 2) {
      const int Run = C == 0 ? 1 : C == 1 ? int(R.GetBits(4)) + 3 : int(R.GetBits(CBIT)) + 20;
      if (I + Run > NC)
        Corrupt();
      I += Run;
    } else {
      Len[I++] = quint8(C - 2);
    }
  }
  if (!T.C.Build(Len))
    Corrupt();
}

// ---------------------------------------------------------------- encoder

class TBitWriter
{
public:
  explicit TBitWriter(const TWriteFunc &AWrite) : FWrite(AWrite) { FOut.reserve(OUTPIECE + 8); }

  inline void Put(int N, unsigned V)
  {
    // Pending bits sit at the low end of FAcc with already written bits above them; at most 31
    // plus 16 bits are involved, so nothing pending is lost. An N of 0 adds nothing, which is how
    // the zero-length codes of a one-symbol table are written.
    FAcc = (FAcc << N) | (V & ((1u << N) - 1));
    FBits += N;
    if (FBits >= 32) {
      FBits -= 32;
      char B[4];
      // Emits the oldest 32 pending bits big-endian, the order in which TBitReader loads them.
      qToBigEndian<quint32>(quint32(FAcc >> FBits), B);
      FOut.append(B, 4);
      if (FOut.size() >= OUTPIECE)
        Flush();
    }
  }

  // The 7 zero bits push the last partial byte out; bits beyond it are dropped.
  void Finish()
  {
    Put(7, 0);
    while (FBits >= 8) {
      FBits -= 8;
      FOut.append(char(FAcc >> FBits));
    }
    Flush();
  }

private:
  static constexpr int OUTPIECE = 1 << 16;
  void Flush()
  {
    if (!FOut.isEmpty())
      FWrite(FOut.constData(), FOut.size());
    FOut.resize(0);
  }

  const TWriteFunc &FWrite;
  QByteArray FOut;
  quint64 FAcc = 0;
  int FBits = 0;
};

// Huffman code lengths (at most 16 bits) and canonical codes for AFreq.
// Returns N when two or more symbols occur; otherwise the only symbol (0 when
// none), with all lengths 0, for the short table form.
int MakeTree(int N, const quint32 *AFreq, quint8 *ALen, quint16 *ACode)
{
  std::fill(ALen, ALen + N, 0);
  std::fill(ACode, ACode + N, 0);
  int Syms[NC];
  int M = 0;
  for (int I = 0; I < N; ++I)
    if (AFreq[I] != 0)
      Syms[M++] = I;
  if (M < 2)
    return M == 0 ? 0 : Syms[0];
  // A stable sort by frequency, so equal frequencies keep index order.
  std::stable_sort(Syms, Syms + M, [&](int A, int B) { return AFreq[A] < AFreq[B]; });

  // Two-queue Huffman over the sorted leaves: merged nodes come out in
  // ascending weight order, so no heap is needed.
  quint64 W[2 * NC];
  int Parent[2 * NC];
  for (int K = 0; K < M; ++K)
    W[K] = AFreq[Syms[K]];
  int Leaf = 0, Inner = M;
  for (int Next = M; Next < 2 * M - 1; ++Next) {
    int Pick[2];
    for (int &P : Pick)
      P = (Leaf < M && (Inner >= Next || W[Leaf] <= W[Inner])) ? Leaf++ : Inner++;
    W[Next] = W[Pick[0]] + W[Pick[1]];
    Parent[Pick[0]] = Parent[Pick[1]] = Next;
  }
  int Depth[2 * NC];
  Depth[2 * M - 2] = 0;
  int Count[MAXCODELEN + 2] = {};
  // Parents always have higher indices, so walking K downwards sets each parent's depth before its
  // children's. Example: frequencies 5, 2, 1 merge 1+2 into 3, then 3+5 into the root, giving
  // depths 1, 2 and 2.
  for (int K = 2 * M - 3; K >= 0; --K) {
    Depth[K] = Depth[Parent[K]] + 1;
    if (K < M)
      ++Count[std::min(Depth[K], MAXCODELEN)];
  }
  // Clamping to 16 bits over-subscribes the code; push codes down one level
  // at a time until the Kraft sum is exact again.
  quint32 Cum = 0;
  for (int L = 1; L <= MAXCODELEN; ++L)
    Cum += quint32(Count[L]) << (MAXCODELEN - L);
  // Each pass removes one 16-bit code and splits one shorter code into two codes one level longer,
  // which lowers the sum by exactly 1. A Huffman tree starts at exactly 65536, so clamping can
  // only raise the sum.
  while (Cum != (1u << MAXCODELEN)) {
    --Count[MAXCODELEN];
    for (int L = MAXCODELEN - 1; L > 0; --L)
      if (Count[L] != 0) {
        --Count[L];
        Count[L + 1] += 2;
        break;
      }
    --Cum;
  }
  // Shortest codes to the most frequent symbols.
  int K = 0;
  for (int L = MAXCODELEN; L >= 1; --L)
    for (int C = Count[L]; C > 0; --C)
      ALen[Syms[K++]] = quint8(L);
  quint16 Start[MAXCODELEN + 2];
  // Start[L] is the next free code of length L, and within a length the codes follow symbol index,
  // the order TDecodeTable::Build sorts in. Example: lengths 1, 2, 2 for symbols 0, 1, 2 give the
  // codes 0, 10 and 11.
  Start[1] = 0;
  for (int L = 1; L <= MAXCODELEN; ++L)
    Start[L + 1] = quint16((Start[L] + Count[L]) << 1);
  for (int I = 0; I < N; ++I)
    if (ALen[I] != 0)
      ACode[I] = Start[ALen[I]]++;
  return N;
}

inline int BitLength(unsigned V)
{
  // Number of significant bits: 0 for 0, 13 for 8190; uses the GCC/Clang builtin.
  return V == 0 ? 0 : 32 - __builtin_clz(V);
}

class TEncoder
{
public:
  TEncoder(const TWriteFunc &AWrite) : FBits(AWrite)
  {
    // -1 marks an empty hash head or chain link.
    std::fill(std::begin(FHead), std::end(FHead), -1);
    std::fill(std::begin(FPrev), std::end(FPrev), -1);
  }

  // AText/ALen: the input held in memory, or a buffer refilled from ARead.
  void Run(const uchar *AText, qint64 ALen, const TReadFunc *ARead);

private:
  static constexpr int HASHBITS = 15;
  static constexpr int MAXCHAIN = 256;
  static constexpr int CODEBUF = 16384;
  // A flag group needs at most 1 + 8 × 3 = 25 bytes, so a group opened below CODELIMIT always ends
  // within CODEBUF.
  static constexpr int CODELIMIT = CODEBUF - 3 * 8; // a block closes at 16,360 bytes
  // Streaming buffer: one window behind plus 128 KiB ahead.
  static constexpr qint64 BUFCAP = DICSIZ + 2 * 65536;

  inline unsigned Hash(qint64 P) const
  {
    const quint32 V = quint32(FText[P]) | quint32(FText[P + 1]) << 8 | quint32(FText[P + 2]) << 16;
    return (V * 2654435761u) >> (32 - HASHBITS);
  }
  inline void Insert(qint64 P)
  {
    // Positions less than three bytes from the end are not hashed, since Hash reads P + 2.
    if (P + THRESHOLD <= FLen) {
      const unsigned H = Hash(P);
      FPrev[P & (DICSIZ - 1)] = FHead[H];
      FHead[H] = qint32(P);
    }
  }
  int FindMatch(qint64 P, int &ADist) const;
  int Step(qint64 &P, int &ADist);
  qint64 Slide(qint64 P);
  void Fill();
  void Output(int ALen, int ADist, uchar ALiteral);
  void SendBlock();
  void WritePtLen(int N, int ANbit, int ASpecial);
  void WriteCLen();

  TBitWriter FBits;
  const uchar *FText = nullptr;
  qint64 FLen = 0;
  bool FEof = true;
  const TReadFunc *FRead = nullptr;
  std::vector<uchar> FOwn;
  QByteArray FPiece;
  qint64 FPieceOffset = 0;

  // FHead holds the newest position for each 15-bit hash of three bytes; FPrev links each
  // position, indexed modulo DICSIZ, to the previous one with the same hash.
  qint32 FHead[1 << HASHBITS];
  qint32 FPrev[DICSIZ];

  uchar FCodeBuf[CODEBUF];
  int FCodePos = 0;
  int FFlagPos = 0;
  uchar FFlagMask = 0;
  int FCodes = 0;
  quint32 FCFreq[NC] = {};
  quint32 FPFreq[NP] = {};
  quint32 FTFreq[NT] = {};
  quint8 FCLen[NC];
  quint16 FCCode[NC];
  quint8 FPtLen[NPT];
  quint16 FPtCode[NPT];
};

int TEncoder::FindMatch(qint64 P, int &ADist) const
{
  const qint64 MaxLen = std::min<qint64>(MAXMATCH, FLen - P);
  if (MaxLen < THRESHOLD)
    return 0;
  const uchar *Cur = FText + P;
  // Candidates must lie less than DICSIZ back, so an emitted distance is at most 8191 and its bit
  // length at most 13.
  const qint64 Limit = P - DICSIZ;
  int Best = THRESHOLD - 1;
  int Chain = MAXCHAIN;
  // The chain starts at P's own link because Step inserted P just before, which skips P itself;
  // within the window no link has been overwritten yet, and the walk stops after MAXCHAIN
  // candidates.
  for (qint64 Cand = FPrev[P & (DICSIZ - 1)]; Cand >= 0 && Cand > Limit && Chain-- > 0;
       Cand = FPrev[Cand & (DICSIZ - 1)]) {
    const uchar *Old = FText + Cand;
    // A candidate can only beat Best if it matches at offset Best, so that byte is tested first.
    if (Old[Best] != Cur[Best] || Old[0] != Cur[0] || Old[1] != Cur[1])
      continue;
    int L = 2;
    while (L + 8 <= MaxLen) {
      quint64 A, B;
      std::memcpy(&A, Old + L, 8);
      std::memcpy(&B, Cur + L, 8);
      if (A != B) {
        // The 8-byte loads are in native byte order, so on a little-endian host the lowest
        // differing bit divided by 8 is the index of the first differing byte.
        L += __builtin_ctzll(A ^ B) >> 3;
        goto Compared;
      }
      L += 8;
    }
    while (L < MaxLen && Old[L] == Cur[L])
      ++L;
  Compared:
    if (L > Best) {
      Best = L;
      ADist = int(P - Cand);
      // A match of MaxLen cannot be beaten.
      if (L >= MaxLen)
        break;
    }
  }
  return Best >= THRESHOLD ? Best : 0;
}

// Moves the window down so that at least one longest match fits ahead of P.
qint64 TEncoder::Slide(qint64 P)
{
  // Shifting by a multiple of DICSIZ keeps every position's FPrev slot unchanged, so the links
  // only need rebasing. Example: P = 139,010 gives Shift 122,880, and P becomes 16,130 with more
  // than 8,192 bytes still behind it.
  const qint64 Shift = (P - DICSIZ) & ~qint64(DICSIZ - 1);
  if (Shift > 0) {
    std::memmove(FOwn.data(), FOwn.data() + Shift, size_t(FLen - Shift));
    FLen -= Shift;
    // Entries below Shift fall out of the window and become -1.
    for (qint32 &H : FHead)
      H = H >= Shift ? qint32(H - Shift) : -1;
    for (qint32 &H : FPrev)
      H = H >= Shift ? qint32(H - Shift) : -1;
  }
  Fill();
  return Shift > 0 ? Shift : 0;
}

void TEncoder::Fill()
{
  // Leftover bytes of a piece stay in FPiece between calls, so a buffer that fills in mid-piece
  // resumes there.
  while (!FEof && FLen < BUFCAP) {
    if (FPieceOffset >= FPiece.size()) {
      FPiece = (*FRead)();
      FPieceOffset = 0;
      if (FPiece.isEmpty()) {
        FEof = true;
        break;
      }
    }
    const qint64 N = std::min<qint64>(BUFCAP - FLen, FPiece.size() - FPieceOffset);
    std::memcpy(FOwn.data() + FLen, FPiece.constData() + FPieceOffset, size_t(N));
    FLen += N;
    FPieceOffset += N;
  }
}

// Inserts P and returns the longest match there (0 when none or at the end).
int TEncoder::Step(qint64 &P, int &ADist)
{
  // Only streaming input slides; in-memory input keeps FEof true and is itself the whole window.
  if (!FEof && FLen - P < MAXMATCH + 2)
    P -= Slide(P);
  if (P >= FLen)
    return 0;
  Insert(P);
  return FindMatch(P, ADist);
}

void TEncoder::Run(const uchar *AText, qint64 ALen, const TReadFunc *ARead)
{
  // Streaming input goes through FOwn, which Slide moves; in-memory input is read in place.
  if (ARead) {
    FRead = ARead;
    FOwn.resize(size_t(BUFCAP));
    FText = FOwn.data();
    FLen = 0;
    FEof = false;
    Fill();
  } else {
    FText = AText;
    FLen = ALen;
  }
  qint64 P = 0;
  int Dist = 0;
  int Len = Step(P, Dist);
  while (P < FLen) {
    const int PrevLen = Len;
    const int PrevDist = Dist;
    ++P;
    Len = Step(P, Dist);
    // One step of lazy evaluation: the previous match goes out unless the
    // match one byte later is longer.
    if (PrevLen >= THRESHOLD && Len <= PrevLen) {
      Output(PrevLen, PrevDist, 0);
      // The match started at P - 1, and P was already inserted, so the remaining covered positions
      // are inserted and P moves past the match. Example: a match of 5 from position 10 inserts 12
      // to 14 and continues at 15.
      for (int K = 1; K < PrevLen - 1; ++K)
        Insert(P + K);
      P += PrevLen - 1;
      Len = Step(P, Dist);
    } else {
      // Otherwise the byte at P - 1 goes out as a literal, and the match found at P is weighed on
      // the next pass.
      Output(0, 0, FText[P - 1]);
    }
  }
  // Empty input still sends one block, with a code count of 0.
  SendBlock();
  FBits.Finish();
}

void TEncoder::Output(int ALen, int ADist, uchar ALiteral)
{
  // Codes are grouped by eight behind a flag byte, most significant bit first, and a set bit marks
  // a match. A block is only sent when a new group opens, so that block is never empty.
  FFlagMask >>= 1;
  if (FFlagMask == 0) {
    FFlagMask = 0x80;
    if (FCodePos >= CODELIMIT) {
      SendBlock();
      FCodePos = 0;
    }
    FFlagPos = FCodePos++;
    FCodeBuf[FFlagPos] = 0;
  }
  if (ALen == 0) {
    FCodeBuf[FCodePos++] = ALiteral;
    ++FCFreq[ALiteral];
  } else {
    FCodeBuf[FFlagPos] |= FFlagMask;
    // A match takes three bytes: length - 3, then the high and low byte of distance - 1.
    const unsigned D = unsigned(ADist - 1);
    FCodeBuf[FCodePos++] = uchar(ALen - THRESHOLD);
    FCodeBuf[FCodePos++] = uchar(D >> 8);
    FCodeBuf[FCodePos++] = uchar(D);
    // Lengths 3 to 256 are the C symbols 256 to 509.
    ++FCFreq[ALen + 256 - THRESHOLD];
    ++FPFreq[BitLength(D)];
  }
  ++FCodes;
}

void TEncoder::WritePtLen(int N, int ANbit, int ASpecial)
{
  // Trailing zero lengths are not sent.
  while (N > 0 && FPtLen[N - 1] == 0)
    --N;
  FBits.Put(ANbit, unsigned(N));
  int I = 0;
  while (I < N) {
    const int K = FPtLen[I++];
    // Mirrors ReadPtLen: lengths up to 6 take 3 bits, longer ones K - 3 bits of 1s ending in a 0.
    // Example: 7 is 1110, 9 is 111110.
    if (K <= 6)
      FBits.Put(3, unsigned(K));
    else
      FBits.Put(K - 3, (1u << (K - 3)) - 2);
    // After the third length, the zeros at positions 3 to 5 are counted into 2 bits and skipped.
    if (I == ASpecial) {
      while (I < 6 && FPtLen[I] == 0)
        ++I;
      FBits.Put(2, unsigned(I - 3));
    }
  }
}

// Runs of zero lengths: 1-2 as single zeros (symbol 0), 3-18 as symbol 1
// with 4 bits, 19 as symbol 0 plus symbol 1, 20 and more as symbol 2 with
// 9 bits. Counting and writing walk the lengths the same way.
template <typename F>
static void WalkCLen(const quint8 *ALen, int N, F &&AEmit)
{
  int I = 0;
  while (I < N) {
    const int K = ALen[I++];
    if (K != 0) {
      AEmit(K + 2, 0, 0);
      continue;
    }
    int Run = 1;
    while (I < N && ALen[I] == 0) {
      ++I;
      ++Run;
    }
    if (Run <= 2) {
      for (int J = 0; J < Run; ++J)
        AEmit(0, 0, 0);
    } else if (Run <= 18) {
      AEmit(1, 4, Run - 3);
    } else if (Run == 19) {
      // A symbol-1 run holds at most 18, so a run of 19 is one single zero plus a run of 18.
      AEmit(0, 0, 0);
      AEmit(1, 4, 15);
    } else {
      AEmit(2, CBIT, Run - 20);
    }
  }
}

void TEncoder::WriteCLen()
{
  int N = NC;
  while (N > 0 && FCLen[N - 1] == 0)
    --N;
  FBits.Put(CBIT, unsigned(N));
  // Uses the T code just built in FPtLen and FPtCode, so this must run before SendBlock reuses
  // those arrays for the P table.
  WalkCLen(FCLen, N, [&](int ASym, int AExtraBits, int AExtra) {
    FBits.Put(FPtLen[ASym], FPtCode[ASym]);
    if (AExtraBits)
      FBits.Put(AExtraBits, unsigned(AExtra));
  });
}

void TEncoder::SendBlock()
{
  // Each block is the code count in 16 bits, the T table, the C table, the P table, then the
  // codes.
  int Root = MakeTree(NC, FCFreq, FCLen, FCCode);
  FBits.Put(16, unsigned(FCodes));
  if (Root >= NC) {
    std::fill(std::begin(FTFreq), std::end(FTFreq), 0);
    int N = NC;
    while (N > 0 && FCLen[N - 1] == 0)
      --N;
    // The T frequencies come from the same walk over the same trimmed lengths that WriteCLen
    // writes.
    WalkCLen(FCLen, N, [&](int ASym, int, int) { ++FTFreq[ASym]; });
    Root = MakeTree(NT, FTFreq, FPtLen, FPtCode);
    if (Root >= NT) {
      WritePtLen(NT, TBIT, 3);
    } else {
      FBits.Put(TBIT, 0);
      FBits.Put(TBIT, unsigned(Root));
    }
    WriteCLen();
  } else {
    // A one-symbol or empty C alphabet is sent as a T count of 0 with symbol 0, then a C count of
    // 0 with the symbol. FCLen is then all zero, so every code is written with no bits.
    FBits.Put(TBIT, 0);
    FBits.Put(TBIT, 0);
    FBits.Put(CBIT, 0);
    FBits.Put(CBIT, unsigned(Root));
  }
  Root = MakeTree(NP, FPFreq, FPtLen, FPtCode);
  if (Root >= NP) {
    WritePtLen(NP, PBIT, -1);
  } else {
    FBits.Put(PBIT, 0);
    FBits.Put(PBIT, unsigned(Root));
  }

  int Pos = 0;
  for (int Done = 0; Done < FCodes;) {
    const uchar Flags = FCodeBuf[Pos++];
    for (unsigned Mask = 0x80; Mask != 0 && Done < FCodes; Mask >>= 1, ++Done) {
      if (Flags & Mask) {
        const int C = FCodeBuf[Pos] + 256;
        const unsigned D = unsigned(FCodeBuf[Pos + 1]) << 8 | FCodeBuf[Pos + 2];
        Pos += 3;
        FBits.Put(FCLen[C], FCCode[C]);
        // The distance symbol is the bit length of D, followed by its low B - 1 bits with the top
        // bit implied. Example: D = 300 is symbol 9 plus 8 bits holding 44.
        const int B = BitLength(D);
        FBits.Put(FPtLen[B], FPtCode[B]);
        if (B > 1)
          FBits.Put(B - 1, D);
      } else {
        const int C = FCodeBuf[Pos++];
        FBits.Put(FCLen[C], FCCode[C]);
      }
    }
  }
  // FTFreq is cleared where it is counted, and Output resets the code buffer position.
  std::fill(std::begin(FCFreq), std::end(FCFreq), 0);
  std::fill(std::begin(FPFreq), std::end(FPFreq), 0);
  FCodes = 0;
}

} // namespace

void Encode(const TReadFunc &ARead, const TWriteFunc &AWrite)
{
  // The encoder's tables, about 180 KB of hash heads, links and code buffer, are allocated on the
  // heap.
  auto E = std::make_unique<TEncoder>(AWrite);
  E->Run(nullptr, 0, &ARead);
}

QByteArray Encode(const char *AData, qint64 ASize)
{
  QByteArray Out;
  const TWriteFunc Write = [&Out](const char *D, qint64 N) { Out.append(D, N); };
  auto E = std::make_unique<TEncoder>(Write);
  // The input array itself is the window, so nothing is copied and nothing slides.
  E->Run(reinterpret_cast<const uchar *>(AData), ASize, nullptr);
  return Out;
}

void Decode(const TReadFunc &ARead, qint64 AOutSize, const TWriteFunc &AWrite)
{
  // A size of zero or less writes nothing and reads no input.
  if (AOutSize <= 0)
    return;
  constexpr qint64 PIECE = 1 << 16;
  TBitReader R(ARead);
  auto T = std::make_unique<TDecoderTables>();
  // The window keeps the last DICSIZ bytes in front of the piece being
  // written; it starts as blanks, as LHA decoders do, so distances that
  // reach before the first byte copy blanks.
  std::vector<uchar> Buf(size_t(DICSIZ + PIECE + MAXMATCH + 8));
  std::memset(Buf.data(), ' ', DICSIZ);
  // Start follows the DICSIZ history, and a piece is flushed once Out reaches Limit, with room
  // behind it for one match plus 8 bytes.
  uchar *const Start = Buf.data() + DICSIZ;
  uchar *const Limit = Start + PIECE;
  uchar *Out = Start;
  qint64 Remaining = AOutSize;
  int BlockLeft = 0;

  while (Remaining > 0) {
    if (BlockLeft == 0) {
      R.Refill();
      // A block count of 0 is refused; BlockLeft counts the block's codes down.
      BlockLeft = int(R.GetBits(16));
      if (BlockLeft == 0)
        Corrupt();
      ReadPtLen(R, T->T, TBIT, 3);
      ReadCLen(R, *T);
      ReadPtLen(R, T->P, PBIT, -1);
      // Overrun is checked after the tables and after every code, so a truncated stream raises
      // ECorruptFile instead of decoding padding zeros.
      if (R.Overrun())
        Corrupt();
    }
    --BlockLeft;
    R.Refill();
    const int C = T->C.Decode(R);
    if (C < 256) {
      *Out++ = uchar(C);
      --Remaining;
    } else {
      // C symbols 256 to 509 are lengths 3 to 256. A position symbol J above 1 adds J - 1 extra
      // bits below an implied top bit, giving distances up to 8192, which the DICSIZ history
      // always covers.
      qint64 Len = C - 256 + THRESHOLD;
      int J = T->P.Decode(R);
      if (J != 0)
        J = (1 << (J - 1)) + (J > 1 ? int(R.GetBits(J - 1)) : 0);
      const int Dist = J + 1;
      // A final match is cut to the declared size.
      if (Len > Remaining)
        Len = Remaining;
      const uchar *Src = Out - Dist;
      // With a distance of 8 or more, each 8-byte copy reads only bytes already written; shorter
      // distances repeat a pattern and need a byte-by-byte copy.
      if (Dist >= 8) {
        // May write up to 7 bytes past the match; the slack behind Limit
        // takes them and later codes overwrite them.
        for (qint64 K = 0; K < Len; K += 8)
          std::memcpy(Out + K, Src + K, 8);
      } else {
        for (qint64 K = 0; K < Len; ++K)
          Out[K] = Src[K];
      }
      Out += Len;
      Remaining -= Len;
    }
    if (R.Overrun())
      Corrupt();
    if (Out >= Limit) {
      // Writes everything decoded past the history, then keeps the last DICSIZ bytes as the new
      // history in front of Start.
      AWrite(reinterpret_cast<const char *>(Start), Out - Start);
      std::memmove(Buf.data(), Out - DICSIZ, DICSIZ);
      Out = Start;
    }
  }
  // Writes the final partial piece.
  if (Out > Start)
    AWrite(reinterpret_cast<const char *>(Start), Out - Start);
}

} // namespace Lh5
