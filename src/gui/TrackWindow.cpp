#include "gui/TrackWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSplitter>
#include <QVBoxLayout>
#include <cmath>

#include "gui/MapView.h"
#include "gui/ProfileView.h"
#include "gui/RegionalTexts.h"

namespace Halvo::Outdoor {
namespace {

const QColor kAltitudeColour(0x3a, 0x7d, 0x44);
const QColor kSpeedColour(0x1f, 0x5f, 0xbf);

QString Fixed(double value, int decimals) {
  return QLocale::system().toString(value, 'f', decimals);
}

// h:mm:ss, hours as many as it takes.
QString Duration(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) {
    return QStringLiteral("–");
  }
  const auto whole = static_cast<long long>(std::llround(seconds));
  return QStringLiteral("%1:%2:%3")
      .arg(whole / 3600)
      .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TrackWindow::TrackWindow(TrackSnapshot snapshot, const TileSource& tiles, QString attribution,
                         QWidget* parent)
    : QWidget(parent, Qt::Window),
      snapshot_(std::move(snapshot)),
      tiles_(new TileLoader(tiles, this)),
      map_(new MapView(snapshot_.series, tiles_, std::move(attribution), this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Track %1 – Halvo Trailmill").arg(snapshot_.name));
  const TrackView::TrackSeries& series = *snapshot_.series;
  axisKm_.reserve(series.Size());
  for (const double metres : series.distance) {
    axisKm_.push_back(metres / 1000.0);
  }
  if (series.HasTimes()) {
    for (const double seconds : series.seconds) {
      axisMinutes_.push_back(seconds / 60.0);
    }
  }

  auto* top = new QSplitter(Qt::Horizontal);
  top->addWidget(map_);
  top->addWidget(BuildStatistics());
  top->setStretchFactor(0, 1);
  top->setCollapsible(0, false);
  auto* whole = new QSplitter(Qt::Vertical);
  whole->addWidget(top);
  whole->addWidget(BuildProfiles());
  whole->setStretchFactor(0, 3);
  whole->setStretchFactor(1, 2);
  whole->setCollapsible(0, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(whole);

  map_->OnPointed([this](std::optional<std::size_t> sample) { Point(sample, map_); });
  resize(1000, 720);
  map_->setFocus();
}

QWidget* TrackWindow::BuildProfiles() {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(6, 4, 6, 6);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(tr("Profiles against")));
  axis_ = new QComboBox;
  axis_->addItems({tr("distance"), tr("time")});
  axis_->setEnabled(snapshot_.series->HasTimes());
  axis_->setToolTip(snapshot_.series->HasTimes() ? QString()
                                                 : tr("This log has no times of its points."));
  bar->addWidget(axis_);
  bar->addStretch(1);
  layout->addLayout(bar);
  altitude_ = new ProfileView(tr("Altitude (m)"), kAltitudeColour, box);
  speed_ = new ProfileView(tr("Speed (km/h)"), kSpeedColour, box);
  for (ProfileView* profile : {altitude_, speed_}) {
    layout->addWidget(profile, 1);
    profile->SetDescribe([this](std::size_t sample) { return Describe(sample); });
    profile->OnPointed(
        [this, profile](std::optional<std::size_t> sample) { Point(sample, profile); });
  }
  connect(axis_, &QComboBox::currentIndexChanged, this, [this](int index) { SetAxis(index == 1); });
  SetAxis(false);
  return box;
}

void TrackWindow::SetAxis(bool byTime) {
  byTime_ = byTime && snapshot_.series->HasTimes();
  const TrackView::TrackSeries& series = *snapshot_.series;
  const std::vector<double>& axis = byTime_ ? axisMinutes_ : axisKm_;
  const QString unit = byTime_ ? tr("min") : tr("km");
  altitude_->SetData(axis, series.altitude, unit, tr("This log has no points."));
  speed_->SetData(axis, series.speed, unit,
                  series.Size() == 0 ? tr("This log has no points.")
                                     : tr("No speeds: this log has no times of its points."));
}

QWidget* TrackWindow::BuildStatistics() {
  auto* box = new QGroupBox(tr("Statistics"));
  auto* grid = new QGridLayout(box);
  const UnitFigures& unit = snapshot_.unit;
  const QLocale locale = QLocale::system();
  int row = 0;
  const auto add = [&](const QString& name, const QString& computed, const QString& unitText) {
    grid->addWidget(new QLabel(name), row, 0);
    for (const auto& [column, text] : {std::pair{1, computed}, std::pair{2, unitText}}) {
      auto* label = new QLabel(text);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      grid->addWidget(label, row, column);
    }
    ++row;
  };
  auto* start = new QLabel(QString::fromStdString(StartText(snapshot_.start)));
  grid->addWidget(new QLabel(tr("Start")), row, 0);
  grid->addWidget(start, row++, 1, 1, 2, Qt::AlignRight);
  add(QString(), tr("<b>Computed</b>"), tr("<b>Unit</b>"));
  const TrackView::TrackSeries& series = *snapshot_.series;
  const double distance = series.distance.empty() ? 0 : series.distance.back();
  add(tr("Points"), locale.toString(static_cast<qulonglong>(series.Size())), QString());
  add(tr("Distance (km)"), Fixed(distance / 1000, 2), Fixed(unit.distanceMetres / 1000, 2));
  add(tr("Duration"), QStringLiteral("–"), Duration(unit.durationSeconds));
  add(tr("Average speed (km/h)"), QStringLiteral("–"), Fixed(unit.avgSpeedKmh, 1));
  add(tr("Maximum speed (km/h)"), QStringLiteral("–"), Fixed(unit.maxSpeedKmh, 1));
  const TrackView::ValueRange heights = TrackView::RangeOf(series.altitude);
  add(tr("Lowest altitude (m)"), Fixed(heights.min, 0), Fixed(unit.minAltitude, 0));
  add(tr("Highest altitude (m)"), Fixed(heights.max, 0), Fixed(unit.maxAltitude, 0));
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(0, 1);
  box->setMinimumWidth(260);
  return box;
}

QString TrackWindow::Describe(std::size_t sample) const {
  const TrackView::TrackSeries& series = *snapshot_.series;
  if (sample >= series.Size()) {
    return {};
  }
  QStringList parts;
  if (series.HasTimes()) {
    parts << Duration(series.seconds[sample]);
  }
  parts << tr("%1 km").arg(Fixed(series.distance[sample] / 1000, 2))
        << tr("%1 m").arg(Fixed(series.altitude[sample], 0));
  if (sample < series.speed.size() && std::isfinite(series.speed[sample])) {
    parts << tr("%1 km/h").arg(Fixed(series.speed[sample], 1));
  }
  return parts.join(QStringLiteral("  ·  "));
}

// One sample pointed at anywhere is marked everywhere else.
void TrackWindow::Point(std::optional<std::size_t> sample, const QWidget* from) {
  if (from != map_) {
    map_->Mark(sample);
  }
  for (ProfileView* profile : {altitude_, speed_}) {
    if (profile != from) {
      profile->Mark(sample);
    }
  }
}

void TrackWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace Halvo::Outdoor
