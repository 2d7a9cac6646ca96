// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TileLoader.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "Version.h"

namespace Halvo::Outdoor {
namespace {

using TrackView::TileIndex;

// Seven days in seconds: 7 × 24 × 3600 = 604800.
constexpr qint64 kLeastKeepSeconds = 7 * 24 * 3600;

// Keeps every tile for the server's expiry and at least seven days, as the tile servers ask
// of programs that cache their tiles.
class TileDiskCache : public QNetworkDiskCache {
 public:
  using QNetworkDiskCache::QNetworkDiskCache;

  QIODevice* prepare(const QNetworkCacheMetaData& metaData) override {
    QNetworkCacheMetaData kept = metaData;
    const QDateTime least = QDateTime::currentDateTimeUtc().addSecs(kLeastKeepSeconds);
    // A missing expiry, or one sooner than seven days from now, becomes exactly seven days from
    // now; a later one stays. A tile the server marks to expire in one hour is therefore treated
    // as fresh by InCache for a week and not asked for again.
    if (!kept.expirationDate().isValid() || kept.expirationDate() < least) {
      kept.setExpirationDate(least);
    }
    return QNetworkDiskCache::prepare(kept);
  }
};

QString HttpProblem(QNetworkReply* reply) {
  // The status reads 0 when no HTTP answer came (connection refused, abort); then Qt's error text
  // is used instead of the status and reason phrase.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (status != 0) {
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QObject::tr("No map: the tile server answered %1 %2.").arg(status).arg(reason).trimmed();
  }
  return QObject::tr("No map: %1.").arg(reply->errorString());
}

}  // namespace

// The generic cache location is the user's cache folder; the tiles sit two levels below it.
QString TileCacheFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
      .filePath(QStringLiteral("trailmill/tiles"));
}

QString TileUserAgent() {
  // The string is put together at compile time by joining literals with macros from Version.h.
  return QStringLiteral("Trailmill/" TRAILMILL_VERSION_TEXT " (+" TRAILMILL_HOMEPAGE ")");
}

QUrl TileAddress(const QString& urlTemplate, TileIndex tile) {
  // All three placeholders are required; a template lacking any of them gives an empty URL, which
  // callers take as unusable.
  for (const char* part : {"{z}", "{x}", "{y}"}) {
    if (!urlTemplate.contains(QLatin1String(part))) {
      return {};
    }
  }
  QString text = urlTemplate;
  // Each placeholder is replaced wherever it occurs: ".../{z}/{x}/{y}.png" with zoom 3, x 4 and y
  // 2 becomes ".../3/4/2.png".
  text.replace(QLatin1String("{z}"), QString::number(tile.zoom))
      .replace(QLatin1String("{x}"), QString::number(tile.x))
      .replace(QLatin1String("{y}"), QString::number(tile.y));
  // StrictMode rejects malformed text; only http or https with a host passes, so a file address or
  // a template without a scheme gives an empty URL.
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return {};
  }
  return url;
}

TileLoader::TileLoader(TileSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)), cache_(new TileDiskCache(this)) {
  // The disk cache is set up even when tiles are off or the template is unusable: with network_
  // null, Want still draws whatever the cache holds, however old.
  cache_->setCacheDirectory(source_.cacheFolder);
  cache_->setMaximumCacheSize(kDiskCacheBytes);
  // The memory cache counts cost in KiB (Keep charges each image its byte size divided by 1024),
  // so the limit here is 10240.
  images_.setMaxCost(kMemoryCacheBytes / 1024);
  if (!source_.enabled) {
    problem_ = tr("Map tiles are turned off in the settings (Map, Enabled=0).");
    return;
  }
  // A default tile is enough to test the template, since the numbers substituted for z, x and y do
  // not change whether the address is valid.
  if (TileAddress(source_.urlTemplate, {}).isEmpty()) {
    problem_ = tr("No map: the tile address in the settings (Map, TileUrl) is not usable.");
    return;
  }
  network_ = new QNetworkAccessManager(this);
  network_->setCache(cache_);  // the manager takes the cache over
}

TileLoader::~TileLoader() {
  // The callback is cleared first, so nothing done while the replies are torn down can call back
  // into the owner.
  changed_ = nullptr;
  for (auto& [tile, reply] : inFlight_) {
    if (reply) {
      // The reply is disconnected before the abort, so that Finished never runs for a loader being
      // destroyed; the QPointer skips replies already deleted.
      reply->disconnect(this);
      reply->abort();
      reply->deleteLater();
    }
  }
}

// Zoom takes bits 58 and up, x bits 29 to 57 and y bits 0 to 28, each through uint32. For zoom 2,
// x 1 and y 3 the key is (2<<58)|(1<<29)|3. Keys stay distinct while x and y are below 2^29.
std::uint64_t TileLoader::Key(TileIndex tile) {
  return (static_cast<std::uint64_t>(tile.zoom) << 58) |
         (static_cast<std::uint64_t>(static_cast<std::uint32_t>(tile.x)) << 29) |
         static_cast<std::uint32_t>(tile.y);
}

const QImage* TileLoader::Find(TileIndex tile) const {
  return images_.object(Key(tile));
}

void TileLoader::Want(const std::vector<TileIndex>& shown, const std::vector<TileIndex>& ring,
                      bool decodeNow) {
  wanted_.clear();
  toDecode_.clear();
  // shown_ is replaced on each call; Finished decodes an answer only for a tile in this set.
  shown_ = std::set<TileIndex>(shown.begin(), shown.end());
  // Without the network, the cache's tiles serve however old they are.
  const bool offline = network_ == nullptr;
  for (const TileIndex& tile : shown) {
    // Tiles already decoded, or failed for this map, are skipped.
    if (images_.contains(Key(tile)) || failed_.contains(tile)) {
      continue;
    }
    // Offline, a stale cached tile still counts; online, only a fresh one does, and any other tile
    // is asked for (the request revalidates against the cache).
    if (InCache(tile, offline)) {
      // With decodeNow the tile is decoded at once; a tile that fails then is queued, and
      // DecodeSome gives it one more try.
      if (!decodeNow || !LoadCached(tile)) {
        toDecode_.push_back(tile);
      }
    } else if (!offline) {
      wanted_.push_back(tile);
    }
  }
  // Ring tiles are fetched only online and only when not fresh in the disk cache; they go after
  // every shown tile, so StartRequests asks for the shown ones first.
  for (const TileIndex& tile : ring) {
    if (!offline && !shown_.contains(tile) && !images_.contains(Key(tile)) &&
        !failed_.contains(tile) && !InCache(tile, false)) {
      wanted_.push_back(tile);
    }
  }
  // Requests for tiles scrolled out of sight are given up.
  for (auto it = inFlight_.begin(); it != inFlight_.end();) {
    // A request whose tile is no longer wanted is erased from inFlight_, disconnected so that
    // Finished never sees it, then aborted.
    if (std::find(wanted_.begin(), wanted_.end(), it->first) == wanted_.end()) {
      // The QPointer is copied out before the erase, which invalidates the iterator.
      QPointer<QNetworkReply> reply = it->second;
      it = inFlight_.erase(it);
      if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
      }
    } else {
      ++it;
    }
  }
  // decodeQueued_ keeps at most one DecodeSome pending at a time.
  if (!toDecode_.empty() && !decodeQueued_) {
    decodeQueued_ = true;
    QTimer::singleShot(0, this, [this] { DecodeSome(); });
  }
  StartRequests();
}

// A few milliseconds of decoding per turn of the event loop, so that input and redraws keep
// their pace.
void TileLoader::DecodeSome() {
  decodeQueued_ = false;
  QElapsedTimer clock;
  clock.start();
  bool any = false;
  // Decoding stops after 6 ms; whatever remains waits for another zero-delay timer.
  while (!toDecode_.empty() && clock.elapsed() < 6) {
    const TileIndex tile = toDecode_.front();
    toDecode_.erase(toDecode_.begin());
    // LoadCached is written first so that it runs for every tile, rather than being skipped once
    // any is true.
    any = LoadCached(tile) || any;
  }
  if (!toDecode_.empty()) {
    decodeQueued_ = true;
    QTimer::singleShot(0, this, [this] { DecodeSome(); });
  }
  // Changed is called once per batch, not once per tile.
  if (any) {
    Changed();
  }
}

bool TileLoader::InCache(TileIndex tile, bool evenIfStale) const {
  // Cache entries are keyed by the tile's URL, the same one Request fetches.
  const QUrl url = TileAddress(source_.urlTemplate, tile);
  if (url.isEmpty()) {
    return false;
  }
  const QNetworkCacheMetaData meta = cache_->metaData(url);
  // A fresh entry is one whose expiry is not yet past; with evenIfStale, any entry counts.
  return meta.isValid() &&
         (evenIfStale || meta.expirationDate() >= QDateTime::currentDateTimeUtc());
}

bool TileLoader::LoadCached(TileIndex tile) {
  // The caller owns the device that data() returns; the unique_ptr deletes it, and a null device
  // makes the load fail.
  const std::unique_ptr<QIODevice> data(cache_->data(TileAddress(source_.urlTemplate, tile)));
  return data != nullptr && Keep(tile, data->readAll());
}

bool TileLoader::Keep(TileIndex tile, const QByteArray& bytes) {
  QImage image;
  // Only an image exactly kTileSize pixels square is accepted, so an error page or an image of
  // another size makes Keep fail.
  if (!image.loadFromData(bytes) || image.width() != TrackView::kTileSize ||
      image.height() != TrackView::kTileSize) {
    return false;
  }
  // Drawn many times, converted once.
  auto* kept = new QImage(image.convertToFormat(
      image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32));
  // The cost is in KiB and at least 1: a 256 by 256 RGB32 image of 262144 bytes would cost 256.
  const auto cost = static_cast<int>(std::max<qsizetype>(kept->sizeInBytes() / 1024, 1));
  // QCache takes ownership; an image costing more than the limit is deleted at once, and insert
  // returns false.
  return images_.insert(Key(tile), kept, cost);
}

void TileLoader::StartRequests() {
  for (const TileIndex& tile : wanted_) {
    // No more than kMaxRequests are in flight at once; Finished calls StartRequests again, so the
    // next tile in wanted_ order starts when a slot frees.
    if (static_cast<int>(inFlight_.size()) >= kMaxRequests) {
      return;
    }
    // Tiles already requested, decoded or failed are skipped.
    if (inFlight_.contains(tile) || images_.contains(Key(tile)) || failed_.contains(tile)) {
      continue;
    }
    Request(tile, TileAddress(source_.urlTemplate, tile));
  }
}

void TileLoader::Request(TileIndex tile, const QUrl& url) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, TileUserAgent());
  // Cached tiles are revalidated (If-Modified-Since, If-None-Match), never refetched blindly.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
  // Answers are saved to the disk cache, where TileDiskCache extends their expiry.
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
  QNetworkReply* reply = network_->get(request);
  // The map holds a QPointer, so a reply deleted elsewhere reads as null.
  inFlight_[tile] = reply;
  connect(reply, &QNetworkReply::finished, this, [this, reply, tile] { Finished(reply, tile); });
  // A server that takes the connection and never answers must not hold the map up. The
  // timer is this loader's: it cannot outlive it, whatever becomes of the reply.
  QTimer::singleShot(source_.timeoutMs, this,
                     [this, guarded = QPointer<QNetworkReply>(reply), tile] {
                       const auto it = inFlight_.find(tile);
                       if (guarded && it != inFlight_.end() && it->second == guarded) {
                         // The tile is marked before the abort, since the abort leads to Finished,
                         // which reads timedOut_ to choose the message.
                         timedOut_.insert(tile);
                         guarded->abort();
                       }
                     });
}

void TileLoader::Finished(QNetworkReply* reply, TileIndex tile) {
  // deleteLater comes first, so every path, the early return included, frees the reply.
  reply->deleteLater();
  const auto it = inFlight_.find(tile);
  // A reply that does not match the in-flight entry was given up or replaced, and is ignored.
  if (it == inFlight_.end() || it->second != reply) {
    return;
  }
  inFlight_.erase(it);
  std::erase(wanted_, tile);  // answered: a ring tile now lies in the disk cache, not in memory
  // The timeout mark is cleared whatever the outcome.
  const bool timedOut = timedOut_.erase(tile) > 0;
  if (reply->error() != QNetworkReply::NoError) {
    // Without a server, a tile the cache still holds (however old) is better than none.
    if (!shown_.contains(tile) || !InCache(tile, true) || !LoadCached(tile)) {
      Fail(tile, timedOut ? tr("No map: the tile server did not answer.") : HttpProblem(reply));
    } else {
      Changed();
    }
  } else if (!shown_.contains(tile)) {
    SetProblem({});  // a ring tile: the disk cache keeps it for when it comes into view
  } else if (Keep(tile, reply->readAll())) {
    // A good tile clears the map's problem, even if an earlier tile failed.
    SetProblem({});
  } else {
    Fail(tile, tr("No map: the tile server sent something that is not a map tile."));
  }
  // The finished reply freed a slot, so the next wanted tile can start.
  StartRequests();
}

void TileLoader::Fail(TileIndex tile, const QString& problem) {
  // A failed tile stays failed for the life of this loader: Want and StartRequests skip it.
  failed_.insert(tile);
  SetProblem(problem);
}

void TileLoader::SetProblem(const QString& problem) {
  problem_ = problem;
  // Every call notifies, even when the text is unchanged, as on each good answer.
  Changed();
}

void TileLoader::Changed() {
  // The owner is notified only once OnChange has set a callback; the destructor clears it.
  if (changed_) {
    changed_();
  }
}

}  // namespace Halvo::Outdoor
