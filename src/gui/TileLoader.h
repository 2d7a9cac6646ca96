// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "gui/trackview/WebMercator.h"

class QNetworkAccessManager;
class QNetworkDiskCache;
class QNetworkReply;

namespace Halvo::Outdoor {

// Where a map's tiles come from.
struct TileSource {
  QString urlTemplate;    // http(s) address with {z}, {x} and {y}
  bool enabled = true;    // false: only tiles already in the disk cache, never the network
  QString cacheFolder;    // the disk cache
  int timeoutMs = 15000;  // a request that gets no answer for this long has failed
};

// $XDG_CACHE_HOME/trailmill/tiles (~/.cache/trailmill/tiles).
QString TileCacheFolder();
// "Trailmill/<version> (+<home page>)": tile servers ask every program to say who it is and
// how to reach its makers.
QString TileUserAgent();
// The address of one tile; an empty URL when the template is not an http(s) address with
// {z}, {x} and {y} in it.
QUrl TileAddress(const QString& urlTemplate, TrackView::TileIndex tile);

// The tiles of one map: asks the tile server for the tiles the map wants (the visible ones
// and one ring, never more), at most two at a time as the tile servers' rules ask, with a
// disk cache that keeps each tile for the server's expiry and at least seven days; decoded
// tiles are kept in memory up to a limit. A tile that fails is not asked for again by this
// map. Nothing here waits: answers come through the event loop. Window thread only.
class TileLoader : public QObject {
 public:
  static constexpr int kMaxRequests = 2;
  static constexpr qint64 kDiskCacheBytes = 200LL * 1024 * 1024;
  static constexpr int kMemoryCacheBytes = 10 * 1024 * 1024;

  TileLoader(TileSource source, QObject* parent);
  ~TileLoader() override;

  // The tiles the map shows now (most urgent first) and the ring around them. Shown tiles are
  // drawn from memory or the disk cache, else asked for; ring tiles are only fetched into the
  // disk cache, ready for the next pan. Requests for tiles no longer wanted are given up.
  // With `decodeNow` the cached shown tiles are decoded at once (for a complete first frame);
  // otherwise a few at a time from the event loop, so that a pan or zoom is drawn at once
  // (with coarser tiles standing in meanwhile).
  void Want(const std::vector<TrackView::TileIndex>& shown,
            const std::vector<TrackView::TileIndex>& ring, bool decodeNow);
  // A decoded tile, or null while it is not (or cannot be) had.
  const QImage* Find(TrackView::TileIndex tile) const;
  // Why the map shows no (or not every) tile; empty while all is well.
  const QString& Problem() const { return problem_; }
  std::size_t Requests() const { return inFlight_.size(); }
  // Called whenever a tile arrives or the problem changes.
  void OnChange(std::function<void()> changed) { changed_ = std::move(changed); }

 private:
  static std::uint64_t Key(TrackView::TileIndex tile);
  bool InCache(TrackView::TileIndex tile, bool evenIfStale) const;
  bool LoadCached(TrackView::TileIndex tile);
  void DecodeSome();
  bool Keep(TrackView::TileIndex tile, const QByteArray& bytes);
  void StartRequests();
  void Request(TrackView::TileIndex tile, const QUrl& url);
  void Finished(QNetworkReply* reply, TrackView::TileIndex tile);
  void Fail(TrackView::TileIndex tile, const QString& problem);
  void SetProblem(const QString& problem);
  void Changed();

  TileSource source_;
  QNetworkDiskCache* cache_;                  // owned by network_, or by this when tiles are off
  QNetworkAccessManager* network_ = nullptr;  // null when tiles are off
  QCache<std::uint64_t, QImage> images_;
  std::vector<TrackView::TileIndex> wanted_;    // to ask the server for, in order
  std::set<TrackView::TileIndex> shown_;        // decoded when they arrive
  std::vector<TrackView::TileIndex> toDecode_;  // in the disk cache, shown, not decoded yet
  bool decodeQueued_ = false;
  std::map<TrackView::TileIndex, QPointer<QNetworkReply>> inFlight_;
  std::set<TrackView::TileIndex> timedOut_;
  std::set<TrackView::TileIndex> failed_;
  QString problem_;
  std::function<void()> changed_;
};

}  // namespace Halvo::Outdoor
