// kivo-tool page: prints every text and resource name a home page, a detail page or a saved-location card
// shows for a snapshot, under given units, locale, zone, clock, language and "now".

#include "command.h"

#include "home/detail_view_models.h"
#include "home/page_presentation.h"
#include "model/json.h"
#include "platform/locale_facts.h"
#include "platform/sqlite_defaults_store.h"
#include "present/language_manager.h"
#include "repo/key_value_storage.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <iostream>
#include <memory>

namespace kivo::tool {
namespace {

using namespace kivo::home;
using namespace kivo::present;

// Defaults are en_US, UTC, the locale's own clock and the current UTC time, so only the snapshot
// path must be supplied.
struct Options {
    std::string snapshotPath;
    std::string locationPath;
    QString locale = QStringLiteral("en_US");
    QString zone = QStringLiteral("UTC");
    // Left empty, the locale facts decide the clock; --clock overwrites their usesTwelveHourClock.
    std::optional<bool> twelveHour;
    QDateTime now = QDateTime::currentDateTimeUtc();
    QString language; // empty: the locale's language
    // Repeated --pref entries are kept in command-line order and written to the store in that
    // order.
    std::vector<std::pair<QString, bool>> prefs;
    // Any integer is accepted here; a --day outside the document only triggers a warning in run.
    std::optional<int> day;
    std::optional<int> hour;
    bool card = false;
    bool currentLocation = false;
};

// Only these keys may be set with --pref, and each only to true or false.
const QStringList kBooleanKeys = {PreferenceKey::isUnitSystemMetric,   PreferenceKey::temperatureUnitIsMetric,
                                  PreferenceKey::windSpeedIsMetric,    PreferenceKey::visibilityUnitIsMetric,
                                  PreferenceKey::pressureUnitIsMetric, PreferenceKey::isFirstTimeUser,
                                  PreferenceKey::isFirstLaunch,        PreferenceKey::hasFavouriteLocations};

// The whole text must be a number that fits in an int, so "3x" or an overflowing value gives
// nullopt.
std::optional<int> parseIndex(const std::string& text) {
    bool ok = false;
    const int value = QString::fromStdString(text).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Returns an exit code when the arguments are unusable.
std::optional<int> parse(const Arguments& args, Options& options) {
    // Flags that take no value are handled first. Every other flag consumes the following
    // argument.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--card") {
            options.card = true;
            continue;
        }
        if (flag == "--current-location") {
            options.currentLocation = true;
            continue;
        }
        // "--" ends the options, but nothing may follow it, so no positional argument is ever
        // accepted.
        if (flag == "--") {
            if (i + 1 < args.size())
                return error("page: unexpected argument " + args[i + 1]);
            break;
        }
        // A value that starts with "--" is the next option: this one's value was left out.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
            return error("page: " + flag + " needs a value");
        // Pre-increment consumes the value, so the loop's own ++i moves on to the next flag.
        const std::string& value = args[++i];
        const QString text = QString::fromStdString(value);
        if (flag == "--snapshot") {
            options.snapshotPath = value;
        } else if (flag == "--location") {
            options.locationPath = value;
        } else if (flag == "--locale") {
            // Static, so it is compiled once. It allows a language, then an optional four-letter
            // script, then an optional two-letter region or three-digit area: zh_Hant_TW and
            // es_419 match, en-US does not.
            static const QRegularExpression shape(
                QStringLiteral("^[a-z]{2,3}(_[A-Z][a-z]{3})?(_([A-Z]{2}|[0-9]{3}))?$"));
            if (!shape.match(text).hasMatch())
                return error("page: --locale takes a name such as en_US or zh_Hant_TW");
            options.locale = text;
        } else if (flag == "--tz") {
            // The zone is checked against Qt's zone database, but the text is stored as given and
            // later resolved by localeFactsFor.
            if (!QTimeZone(value.c_str()).isValid())
                return error("page: unknown time zone '" + value + "'");
            options.zone = text;
        } else if (flag == "--clock") {
            if (value != "12" && value != "24")
                return error("page: --clock takes 12 or 24");
            options.twelveHour = value == "12";
        } else if (flag == "--now") {
            const QDateTime now = QDateTime::fromString(text, Qt::ISODateWithMs);
            // Without a Z or offset Qt reads the time as local, which would make the result depend
            // on the machine's own zone.
            if (!now.isValid() || now.timeSpec() == Qt::LocalTime)
                return error("page: --now takes an ISO 8601 time with its offset, e.g. 2026-05-06T13:20:00Z");
            options.now = now.toUTC();
        } else if (flag == "--language") {
            options.language = text;
        } else if (flag == "--pref") {
            // A value holding a second '=' splits into three parts and is rejected.
            const auto parts = text.split(u'=');
            if (parts.size() != 2 || !kBooleanKeys.contains(parts[0]) ||
                (parts[1] != QStringLiteral("true") && parts[1] != QStringLiteral("false")))
                return error("page: --pref takes KEY=true|false with KEY one of " +
                             kBooleanKeys.join(QStringLiteral(", ")).toStdString());
            options.prefs.emplace_back(parts[0], parts[1] == QStringLiteral("true"));
        } else if (flag == "--day" || flag == "--hour") {
            const auto index = parseIndex(value);
            if (!index)
                return error("page: " + flag + " takes an integer");
            (flag == "--day" ? options.day : options.hour) = index;
        } else {
            // Unknown flags are reached only after the value check, so "--bogus" as the last
            // argument reports "needs a value" instead.
            return error("page: unknown option " + flag);
        }
    }
    if (options.snapshotPath.empty())
        return error("page: --snapshot FILE is required");
    // Counts the page kinds asked for: --day 1 --card gives 1 + 0 + 1 = 2 and fails. Choosing none
    // selects the home page.
    if (int(options.day.has_value()) + int(options.hour.has_value()) + int(options.card) > 1)
        return error("page: choose at most one of --day, --hour and --card");
    if (options.currentLocation && !options.card)
        return error("page: --current-location only applies to --card");
    return std::nullopt;
}

// record changes only when both reading and decoding succeed. A read failure returns error's
// default code and a decode failure returns kFailure, with the decoder's message after the path.
template <class T> std::optional<int> load(const std::string& path, T& record) {
    std::string json;
    if (!readInput(path, json))
        return error("cannot read " + (path == "-" ? std::string("standard input") : path));
    auto result = decodeJson<T>(json);
    if (!result)
        return error(path + ": " + result.error().message(), kFailure);
    record = std::move(result).value();
    return std::nullopt;
}

// Each printed list takes its rows from the model's get(row), under the tool's own key names.
QJsonObject pickRow(const QVariantMap& row, std::initializer_list<std::pair<const char*, const char*>> keys) {
    // Each pair maps an output key to a model role. A role the row lacks becomes an invalid
    // QVariant and so a JSON null.
    QJsonObject object;
    for (const auto& [key, role] : keys)
        object.insert(QLatin1String(key), QJsonValue::fromVariant(row.value(QLatin1String(role))));
    return object;
}

// Tile cells keep their role names unchanged as output keys.
QJsonArray cellsJson(const QVariantList& cells) {
    QJsonArray array;
    for (const QVariant& cell : cells)
        array.append(pickRow(cell.toMap(), {{"symbol", "symbol"}, {"title", "title"}, {"value", "value"}}));
    return array;
}

// Hourly strip cells, with iconName renamed to icon and temperatureText renamed to temperature.
QJsonArray stripJson(const QVariantList& cells) {
    QJsonArray array;
    for (const QVariant& cell : cells)
        array.append(pickRow(cell.toMap(),
                             {{"label", "label"}, {"icon", "iconName"}, {"temperature", "temperatureText"}}));
    return array;
}

// Collects get(row) for rows 0 to count-1, so an empty model gives an empty list.
QVariantList rowsOf(const PresentedListModel& model) {
    QVariantList rows;
    for (int row = 0; row < model.count(); ++row)
        rows.append(model.get(row));
    return rows;
}

// data is taken by value and moved into the presentation. header is a reference into page, so
// every read happens while page is alive.
QJsonObject homePage(const KeyValueStorageProtocol& prefs, WeatherData data,
                     const std::optional<Location>& location, const QDateTime& now) {
    HomePagePresentation page(prefs, LanguageManager::shared());
    page.setPage(std::move(data), location, now);
    const HomeHeader& header = page.header();

    QJsonArray rows;
    for (const QVariant& row : rowsOf(*page.week()))
        rows.append(pickRow(row.toMap(), {{"day", "dayLabel"},
                                          {"icon", "iconName"},
                                          {"min", "minTemperatureText"},
                                          {"max", "maxTemperatureText"}}));

    return QJsonObject{
        {"page", "home"},
        {"header", QJsonObject{{"name", header.name},
                               {"temperature", header.temperatureText},
                               {"conditionText", header.conditionText},
                               {"icon", header.iconName},
                               {"still", header.stillName},
                               {"video", QJsonObject::fromVariantMap(page.video())}}},
        {"hourly", QJsonObject{{"title", page.hourlyTitle()},
                               {"symbol", page.hourlySymbol()},
                               {"cells", stripJson(rowsOf(*page.hourly()))}}},
        {"week", QJsonObject{{"title", page.weekTitle()}, {"symbol", page.weekSymbol()}, {"rows", rows}}},
        {"tiles", cellsJson(rowsOf(*page.tiles()))},
    };
}

// selected goes to the model as given. The model reports its own activeTabIndex and count, which
// run uses to warn about an out-of-range --day.
QJsonObject dayPage(const KeyValueStorageProtocol& prefs, const WeatherData& data, int selected,
                    const QDateTime& now) {
    const DailyViewModel model(prefs, LanguageManager::shared(), data, selected, now);
    QJsonObject page{{"page", "daily"},
                     {"title", model.title()},
                     {"index", model.activeTabIndex()},
                     {"count", model.count()}};
    const std::optional<QVariantMap> day = model.activePage();
    // With no active page the header is null and the tiles are empty, and no strip key is written
    // at all.
    if (!day) {
        page.insert("header", QJsonValue::Null);
        page.insert("tiles", QJsonArray());
        return page;
    }
    page.insert("header", pickRow(*day, {{"weekday", "weekdayName"},
                                         {"monthDay", "monthDayText"},
                                         {"icon", "iconName"},
                                         {"max", "maxTemperatureText"},
                                         {"min", "minTemperatureText"}}));
    page.insert("strip", stripJson(day->value(QStringLiteral("hourlyStrip")).toList()));
    page.insert("tiles", cellsJson(day->value(QStringLiteral("cells")).toList()));
    return page;
}

// Unlike the day page, only the hourly forecast is used and no "now" is passed.
QJsonObject hourPage(const KeyValueStorageProtocol& prefs, const WeatherData& data, int selected) {
    const HourlyViewModel model(prefs, LanguageManager::shared(), data.hourlyForecast, selected);
    QJsonObject page{{"page", "hourly"},
                     {"title", model.title()},
                     {"index", model.activeTabIndex()},
                     {"count", model.count()},
                     {"indicatorDots", model.indicatorDots()}};
    const std::optional<QVariantMap> hour = model.activePage();
    if (!hour) {
        page.insert("header", QJsonValue::Null);
        page.insert("tiles", QJsonArray());
        return page;
    }
    page.insert("header", pickRow(*hour, {{"clockTime", "clockTime"},
                                          {"today", "todayLabel"},
                                          {"icon", "iconName"},
                                          {"temperature", "temperatureText"}}));
    page.insert("tiles", cellsJson(hour->value(QStringLiteral("cells")).toList()));
    return page;
}

// The card is the only page that uses --current-location. Like the home page, it takes its data by
// value.
QJsonObject cardPage(const KeyValueStorageProtocol& prefs, WeatherData data,
                     const std::optional<Location>& location, bool isCurrentLocation) {
    LocationCardPresentation presentation(prefs, LanguageManager::shared());
    presentation.setCard(std::move(data), location, isCurrentLocation);
    const LocationCard& card = presentation.card();
    return QJsonObject{
        {"page", "card"},
        {"title", card.title},
        {"subtitle", card.subtitle},
        {"icon", card.iconName},
        {"temperature", card.temperatureText},
        {"high", card.high},
        {"low", card.low},
        {"background", card.background},
    };
}

// Order matters: arguments are parsed, input files loaded and locale facts installed before the
// application object, language and preferences are set up. Only then is a page built and printed.
int run(const Arguments& args) {
    Options options;
    if (auto code = parse(args, options))
        return *code;

    WeatherData data;
    if (auto code = load(options.snapshotPath, data))
        return *code;
    // Without --location, location stays nullopt. With it, a default Location is created and then
    // filled by load.
    std::optional<Location> location;
    if (!options.locationPath.empty()) {
        location.emplace();
        if (auto code = load(options.locationPath, *location))
            return *code;
    }

    // The --clock override is applied before setLocaleFacts, so the installed facts and the
    // preference store both see it.
    auto facts = platform::localeFactsFor(options.locale, options.zone);
    if (options.twelveHour)
        facts.usesTwelveHourClock = *options.twelveHour;
    platform::setLocaleFacts(facts);

    // Translators need an application object; the tool makes one only for this command.
    static int argc = 1;
    // Static, because QCoreApplication requires argc and argv to stay valid for as long as it
    // exists.
    static char name[] = "kivo-tool";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> app;
    // An application that already exists is reused. One made here is destroyed when run returns,
    // after the output is printed.
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    // Set only once the application exists. An empty string leaves the choice to the locale.
    LanguageManager::shared().setLanguage(options.language);

    // Preferences live in memory: the tool never touches the user's store.
    KeyValueStorage prefs(std::make_shared<platform::MemoryDefaultsStore>(), facts);
    // Applied after the store is created, so these values override whatever the store holds for
    // the same keys.
    for (const auto& [key, value] : options.prefs)
        prefs.store().set(platform::DefaultsValue(value), key);

    QJsonObject page;
    if (options.day) {
        page = dayPage(prefs, data, *options.day, options.now);
        // An out-of-range day only warns, with its exit code discarded, and the page the model
        // chose is still printed with status 0. For example, --day 9 on a 7-day document reports
        // "beyond the document's 7 days; showing day" followed by the model's index.
        if (const int count = page.value("count").toInt(); *options.day < 0 || *options.day >= count)
            error("page: --day " + std::to_string(*options.day) + " is beyond the document's " +
                      std::to_string(count) + " days; showing day " +
                      std::to_string(page.value("index").toInt()),
                  0);
    } else if (options.hour)
        page = hourPage(prefs, data, *options.hour);
    else if (options.card)
        page = cardPage(prefs, std::move(data), location, options.currentLocation);
    else
        page = homePage(prefs, std::move(data), location, options.now);
    // Taken from the manager instead of options.language, so the output names the language the
    // manager actually holds.
    page.insert("language", LanguageManager::shared().language());

    // Indented JSON goes to standard output, while warnings and errors go to standard error.
    std::cout << QJsonDocument(page).toJson(QJsonDocument::Indented).toStdString();
    return 0;
}

// Registers "page" with the usage text that kivo-tool help prints and with run as its entry point.
KIVO_TOOL_COMMAND(
    {"page",
     "kivo-tool page --snapshot FILE [--location FILE] [--locale xx_YY] [--tz ZONE] [--clock 12|24]\n"
     "               [--now ISO-8601] [--language CODE] [--pref KEY=true|false]...\n"
     "               [--day N | --hour N | --card [--current-location]]\n"
     "    print as JSON every text and resource name the home page (or that detail page, or the\n"
     "    saved-location card) shows for a weather snapshot",
     run});

} // namespace
} // namespace kivo::tool
