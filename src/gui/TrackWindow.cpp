// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TrackWindow.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSplitter>
#include <QTimeZone>
#include <QVBoxLayout>
#include <cmath>

#include "gui/MapView.h"
#include "gui/ProfileView.h"
#include "gui/RegionalTexts.h"

namespace Halvo::Outdoor {
namespace {

// Line colours for the two profiles, handed to each ProfileView in BuildProfiles.
const QColor kAltitudeColour(0x3a, 0x7d, 0x44);
const QColor kSpeedColour(0x1f, 0x5f, 0xbf);

// Fixed-point text in the system locale's own form: 3.14159 with 2 decimals gives "3.14" in an
// English locale and "3,14" where the comma is the decimal sign.
QString Fixed(double value, int decimals) {
  return QLocale::system().toString(value, 'f', decimals);
}

// h:mm:ss, hours as many as it takes.
QString Duration(double seconds) {
  // NaN, infinities and negative times show the dash, the same placeholder this file uses for
  // every missing figure.
  if (!std::isfinite(seconds) || seconds < 0) {
    return QStringLiteral("–");
  }
  // Rounds to whole seconds before splitting. For example, 3725.6 s becomes 3726, which gives
  // 3726/3600 = 1, 3726/60 % 60 = 2 and 3726 % 60 = 6, shown as "1:02:06".
  const auto whole = static_cast<long long>(std::llround(seconds));
  return QStringLiteral("%1:%2:%3")
      .arg(whole / 3600)
      .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// An empty optional shows the dash; a present value goes through Fixed.
QString Optional(const std::optional<double>& value, int decimals) {
  return value ? Fixed(*value, decimals) : QStringLiteral("–");
}

// The start in the computer's time zone when the log's UTC start is known; otherwise as the
// unit's header gives it (the unit's own time), as the grid shows it.
QString StartText(const SwToolkit::time_type& start, const SwToolkit::time_type& utc) {
  // A zero year marks the UTC start as unknown, so the unit's own start text is shown as it
  // stands.
  if (utc.year == 0) {
    return QString::fromStdString(Outdoor::StartText(start));
  }
  // Built from the UTC parts and then converted to local time, so the zone abbreviation appended
  // below belongs to the clock that is shown.
  const QDateTime local = QDateTime(QDate(utc.year, utc.month, utc.day),
                                    QTime(utc.hour, utc.minute, utc.second), QTimeZone::utc())
                              .toLocalTime();
  return QLocale::system().toString(local, QLocale::ShortFormat) + QLatin1Char(' ') +
         local.timeZoneAbbreviation();
}

}  // namespace

// snapshot_ and tiles_ are declared before map_, so both are already set when map_ reads
// snapshot_.series and tiles_; reordering the members would hand MapView a moved-from or unset
// value.
TrackWindow::TrackWindow(TrackSnapshot snapshot, const TileSource& tiles, QString attribution,
                         QWidget* parent)
    : QWidget(parent, Qt::Window),
      snapshot_(std::move(snapshot)),
      tiles_(new TileLoader(tiles, this)),
      map_(new MapView(snapshot_.series, tiles_, std::move(attribution), this)) {
  // Closing deletes the window; TrackWindows holds it only through a QPointer, which then turns
  // null.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("Track %1 – Halvo Trailmill").arg(snapshot_.name));
  const TrackView::TrackSeries& series = *snapshot_.series;
  // Both axes are computed once, one value per sample, so switching the axis only rebinds a
  // vector. For example, 2500 m becomes 2.5 km.
  axisKm_.reserve(series.Size());
  for (const double metres : series.distance) {
    axisKm_.push_back(metres / 1000.0);
  }
  // Without times axisMinutes_ stays empty; SetAxis never chooses it, because byTime_ also
  // requires HasTimes.
  if (series.HasTimes()) {
    for (const double seconds : series.seconds) {
      axisMinutes_.push_back(seconds / 60.0);
    }
  }

  // The map sits beside the statistics on top, with the profiles below. The map's pane takes the
  // extra width and cannot collapse; vertically the split stretches 3:2 from 420 and 300 pixels.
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
  whole->setSizes({420, 300});
  whole->setCollapsible(0, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(whole);

  // Passing map_ as the source keeps Point from marking the map with its own pointing.
  map_->OnPointed([this](std::optional<std::size_t> sample) { Point(sample, map_); });
  resize(1000, 720);
  // The map gets focus first, so key presses reach it without a click.
  map_->setFocus();
}

QWidget* TrackWindow::BuildProfiles() {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(6, 4, 6, 6);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(tr("Profiles against")));
  // Item order matters: index 0 is distance and index 1 is time, which the connect below relies
  // on.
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
    // Both profiles share Describe for their pointer text, and each reports pointing with itself
    // as the source.
    profile->SetDescribe([this](std::size_t sample) { return Describe(sample); });
    profile->OnPointed(
        [this, profile](std::optional<std::size_t> sample) { Point(sample, profile); });
  }
  connect(axis_, &QComboBox::currentIndexChanged, this, [this](int index) { SetAxis(index == 1); });
  // Fills both profiles at once, matching the combo box's initial index 0 (distance).
  SetAxis(false);
  return box;
}

void TrackWindow::SetAxis(bool byTime) {
  // Falls back to distance when asked for time on a log without times.
  byTime_ = byTime && snapshot_.series->HasTimes();
  const TrackView::TrackSeries& series = *snapshot_.series;
  const std::vector<double>& axis = byTime_ ? axisMinutes_ : axisKm_;
  const QString unit = byTime_ ? tr("min") : tr("km");
  altitude_->SetData(axis, series.altitude, unit, tr("This log has no points."));
  // The speed message tells an empty log apart from one that has points but no times, and so no
  // speeds.
  speed_->SetData(axis, series.speed, unit,
                  series.Size() == 0 ? tr("This log has no points.")
                                     : tr("No speeds: this log has no times of its points."));
}

QWidget* TrackWindow::BuildStatistics() {
  auto* box = new QGroupBox(tr("Statistics"));
  auto* grid = new QGridLayout(box);
  int row = 0;
  // Each call fills one row: the name in column 0, then the computed value and the unit's value
  // right-aligned and selectable in columns 1 and 2. It then advances row.
  const auto add = [&](const QString& name, const QString& computed, const QString& unit) {
    grid->addWidget(new QLabel(name), row, 0);
    for (const auto& [column, text] : {std::pair{1, computed}, std::pair{2, unit}}) {
      auto* label = new QLabel(text);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      grid->addWidget(label, row, column);
    }
    ++row;
  };
  grid->addWidget(new QLabel(tr("Start")), row, 0);
  // The start spans both value columns, since it is a single figure.
  grid->addWidget(new QLabel(StartText(snapshot_.start, snapshot_.startUtc)), row++, 1, 1, 2,
                  Qt::AlignRight);
  // Header row, with an empty name cell.
  add(QString(), tr("<b>Computed</b>"), tr("<b>Unit</b>"));
  const Track::TrackFigures& f = snapshot_.figures;
  const UnitFigures& unit = snapshot_.unit;
  const QString none = QStringLiteral("–");
  add(tr("Points"), QLocale::system().toString(static_cast<qulonglong>(f.points)), none);
  // Both distances are in metres and shown in km to 2 decimals: 12340 m shows 12.34.
  add(tr("Distance (km)"), Fixed(f.distanceM / 1000, 2), Fixed(unit.distanceMetres / 1000, 2));
  add(tr("Duration"), f.durationS ? Duration(*f.durationS) : none, Duration(unit.durationSeconds));
  add(tr("Moving time"), f.movingTimeS ? Duration(*f.movingTimeS) : none, none);
  add(tr("Average speed (km/h)"), Optional(f.avgMovingSpeedKmh, 1), Fixed(unit.avgSpeedKmh, 1));
  add(tr("Maximum speed (km/h)"), Optional(f.maxSpeedKmh, 1), Fixed(unit.maxSpeedKmh, 1));
  add(tr("Ascent (m)"), Optional(f.ascentM, 0), none);
  add(tr("Descent (m)"), Optional(f.descentM, 0), none);
  add(tr("Lowest altitude (m)"), Optional(f.minAltitudeM, 0), Fixed(unit.minAltitude, 0));
  add(tr("Highest altitude (m)"), Optional(f.maxAltitudeM, 0), Fixed(unit.maxAltitude, 0));
  // A missing duration means the log has no times; a note spanning all three columns explains the
  // dashes above.
  if (!f.durationS) {
    auto* note =
        new QLabel(tr("This log has no times of its points: the figures that need "
                      "them are left out."));
    note->setWordWrap(true);
    grid->addWidget(note, row++, 0, 1, 3);
  }
  // A stretching row below the last one keeps the rows packed at the top.
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(0, 1);
  box->setMinimumWidth(280);
  return box;
}

QString TrackWindow::Describe(std::size_t sample) const {
  const TrackView::TrackSeries& series = *snapshot_.series;
  // A sample out of range gives an empty string.
  if (sample >= series.Size()) {
    return {};
  }
  QStringList parts;
  if (series.HasTimes()) {
    parts << Duration(series.seconds[sample]);
  }
  parts << tr("%1 km").arg(Fixed(series.distance[sample] / 1000, 2))
        << tr("%1 m").arg(Fixed(series.altitude[sample], 0));
  // speed may be shorter than the samples or hold non-finite values; either way the speed part is
  // dropped. A full result looks like "0:12:30  ·  3.40 km  ·  512 m  ·  4.8 km/h".
  if (sample < series.speed.size() && std::isfinite(series.speed[sample])) {
    parts << tr("%1 km/h").arg(Fixed(series.speed[sample], 1));
  }
  return parts.join(QStringLiteral("  ·  "));
}

// One sample pointed at anywhere is marked everywhere else.
void TrackWindow::Point(std::optional<std::size_t> sample, const QWidget* from) {
  // Every view except the one that reported gets the mark; an empty optional clears the marks.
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
  // Escape closes the window, which also deletes it; other keys go to QWidget.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace Halvo::Outdoor
