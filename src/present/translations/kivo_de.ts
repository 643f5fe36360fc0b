<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Kivo</name>
    <message>
        <source>Sunny</source>
        <translation>Sonnig</translation>
    </message>
    <message>
        <source>Mostly sunny</source>
        <translation>Überwiegend sonnig</translation>
    </message>
    <message>
        <source>Partly sunny</source>
        <translation>Teilweise sonnig</translation>
    </message>
    <message>
        <source>Intermittent Clouds</source>
        <translation>Wechselnd bewölkt</translation>
    </message>
    <message>
        <source>Hazy sunshine</source>
        <translation>Diesiger Sonnenschein</translation>
    </message>
    <message>
        <source>Mostly cloudy</source>
        <translation>Überwiegend bewölkt</translation>
    </message>
    <message>
        <source>Cloudy</source>
        <translation>Bewölkt</translation>
    </message>
    <message>
        <source>Dreary (Overcast)</source>
        <translation>Trüb (bedeckt)</translation>
    </message>
    <message>
        <source>Fog</source>
        <translation>Nebel</translation>
    </message>
    <message>
        <source>Showers</source>
        <translation>Schauer</translation>
    </message>
    <message>
        <source>Mostly cloudy with showers</source>
        <translation>Überwiegend bewölkt mit Schauern</translation>
    </message>
    <message>
        <source>Partly sunny with showers</source>
        <translation>Teilweise sonnig mit Schauern</translation>
    </message>
    <message>
        <source>T-storms</source>
        <translation>Gewitter</translation>
    </message>
    <message>
        <source>Mostly cloudy with t-storms</source>
        <translation>Überwiegend bewölkt mit Gewittern</translation>
    </message>
    <message>
        <source>Partly sunny with t-storms</source>
        <translation>Teilweise sonnig mit Gewittern</translation>
    </message>
    <message>
        <source>Rain</source>
        <translation>Regen</translation>
    </message>
    <message>
        <source>Flurries</source>
        <translation>Schneeschauer</translation>
    </message>
    <message>
        <source>Mostly cloudy with flurries</source>
        <translation>Überwiegend bewölkt mit Schneeschauern</translation>
    </message>
    <message>
        <source>Partly sunny with flurries</source>
        <translation>Teilweise sonnig mit Schneeschauern</translation>
    </message>
    <message>
        <source>Snow</source>
        <translation>Schnee</translation>
    </message>
    <message>
        <source>Mostly cloudy with snow</source>
        <translation>Überwiegend bewölkt mit Schnee</translation>
    </message>
    <message>
        <source>Ice</source>
        <translation>Eis</translation>
    </message>
    <message>
        <source>Sleet</source>
        <translation>Graupel</translation>
    </message>
    <message>
        <source>Freezing rain</source>
        <translation>Gefrierender Regen</translation>
    </message>
    <message>
        <source>Rain and snow</source>
        <translation>Schneeregen</translation>
    </message>
    <message>
        <source>Hot</source>
        <translation>Heiß</translation>
    </message>
    <message>
        <source>Cold</source>
        <translation>Kalt</translation>
    </message>
    <message>
        <source>Windy</source>
        <translation>Windig</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Klar</translation>
    </message>
    <message>
        <source>Mostly clear</source>
        <translation>Überwiegend klar</translation>
    </message>
    <message>
        <source>Partly cloudy</source>
        <translation>Teilweise bewölkt</translation>
    </message>
    <message>
        <source>Hazy moonlight</source>
        <translation>Diesiges Mondlicht</translation>
    </message>
    <message>
        <source>Partly cloudy with showers</source>
        <translation>Teilweise bewölkt mit Schauern</translation>
    </message>
    <message>
        <source>Partly cloudy with t-storms</source>
        <translation>Teilweise bewölkt mit Gewittern</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Jetzt</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Tomorrow</source>
        <translation>Morgen</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>Sonntag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Dienstag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mittwoch</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Donnerstag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Freitag</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Samstag</translation>
    </message>
    <message>
        <source>January %@</source>
        <translation>%@. Januar</translation>
    </message>
    <message>
        <source>February %@</source>
        <translation>%@. Februar</translation>
    </message>
    <message>
        <source>March %@</source>
        <translation>%@. März</translation>
    </message>
    <message>
        <source>April %@</source>
        <translation>%@. April</translation>
    </message>
    <message>
        <source>May %@</source>
        <translation>%@. Mai</translation>
    </message>
    <message>
        <source>June %@</source>
        <translation>%@. Juni</translation>
    </message>
    <message>
        <source>July %@</source>
        <translation>%@. Juli</translation>
    </message>
    <message>
        <source>August %@</source>
        <translation>%@. August</translation>
    </message>
    <message>
        <source>September %@</source>
        <translation>%@. September</translation>
    </message>
    <message>
        <source>October %@</source>
        <translation>%@. Oktober</translation>
    </message>
    <message>
        <source>November %@</source>
        <translation>%@. November</translation>
    </message>
    <message>
        <source>December %@</source>
        <translation>%@. Dezember</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>Sunrise</source>
        <translation>Sonnenaufgang</translation>
    </message>
    <message>
        <source>Sunset</source>
        <translation>Sonnenuntergang</translation>
    </message>
    <message>
        <source>UV Index</source>
        <translation>UV-Index</translation>
    </message>
    <message>
        <source>Air Quality</source>
        <translation>Luftqualität</translation>
    </message>
    <message>
        <source>Hours of Sun</source>
        <translation>Sonnenstunden</translation>
    </message>
    <message>
        <source>Precipitation</source>
        <translation>Niederschlag</translation>
    </message>
    <message>
        <source>Wind</source>
        <translation>Wind</translation>
    </message>
    <message>
        <source>Humidity</source>
        <translation>Luftfeuchtigkeit</translation>
    </message>
    <message>
        <source>Feels Like</source>
        <translation>Gefühlt</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>Sichtweite</translation>
    </message>
    <message>
        <source>Pressure</source>
        <translation>Luftdruck</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Moderate</source>
        <translation>Mäßig</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Gut</translation>
    </message>
    <message>
        <source>Unhealthy</source>
        <translation>Ungesund</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>Keine Internetverbindung</translation>
    </message>
    <message>
        <source>You currently have no internet connection.</source>
        <translation>Du hast zurzeit keine Internetverbindung.</translation>
    </message>
    <message>
        <source>You currently have no internet connection. The information displayed below was last updated at</source>
        <translation>Du hast zurzeit keine Internetverbindung. Die unten angezeigten Informationen wurden zuletzt aktualisiert um</translation>
    </message>
    <message>
        <source>The weather service cannot be reached right now.</source>
        <translation>Der Wetterdienst ist zurzeit nicht erreichbar.</translation>
    </message>
    <message>
        <source>The weather service cannot be reached right now. The information displayed below was last updated at</source>
        <translation>Der Wetterdienst ist zurzeit nicht erreichbar. Die unten angezeigten Informationen wurden zuletzt aktualisiert um</translation>
    </message>
    <message>
        <source>Weather service unavailable</source>
        <translation>Wetterdienst nicht verfügbar</translation>
    </message>
    <message>
        <source>Updated at %1</source>
        <translation>Aktualisiert um %1</translation>
    </message>
    <message>
        <source>Updated %1</source>
        <translation>Aktualisiert am %1</translation>
    </message>
    <message>
        <source>Checking conditions...</source>
        <translation>Wetterlage wird geprüft...</translation>
    </message>
    <message>
        <source>Getting the latest forecast for your locations</source>
        <translation>Die neueste Vorhersage für deine Orte wird abgerufen</translation>
    </message>
    <message>
        <source>Saved locations are full</source>
        <translation>Keine weiteren Orte speicherbar</translation>
    </message>
    <message>
        <source>Delete a city from your saved locations before adding another.</source>
        <translation>Lösche eine Stadt aus deinen gespeicherten Orten, bevor du eine weitere hinzufügst.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Loading Results...</source>
        <translation>Ergebnisse werden geladen...</translation>
    </message>
    <message>
        <source>Hourly Forecast</source>
        <translation>Stündliche Vorhersage</translation>
    </message>
    <message>
        <source>15-Day Forecast</source>
        <translation>15-Tage-Vorhersage</translation>
    </message>
    <message>
        <source>Locations</source>
        <translation>Orte</translation>
    </message>
    <message>
        <source>Use Current Location</source>
        <translation>Aktuellen Standort verwenden</translation>
    </message>
    <message>
        <source>Search for a city</source>
        <translation>Nach einer Stadt suchen</translation>
    </message>
    <message>
        <source>No Results Found</source>
        <translation>Keine Ergebnisse gefunden</translation>
    </message>
    <message>
        <source>Type at least 2 words</source>
        <translation>Gib mindestens 2 Zeichen ein</translation>
    </message>
    <message>
        <source>An error occurred</source>
        <translation>Ein Fehler ist aufgetreten</translation>
    </message>
    <message>
        <source>Please try again. If the error persists, contact our support.</source>
        <translation>Bitte versuche es erneut. Wenn der Fehler weiterhin auftritt, wende dich an unseren Support.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>The weather could not be refreshed.</source>
        <translation>Das Wetter konnte nicht aktualisiert werden.</translation>
    </message>
    <message>
        <source>Some places could not be refreshed.</source>
        <translation>Einige Orte konnten nicht aktualisiert werden.</translation>
    </message>
    <message>
        <source>The place could not be added. Please try again.</source>
        <translation>Der Ort konnte nicht hinzugefügt werden. Bitte versuche es erneut.</translation>
    </message>
    <message>
        <source>The place could not be deleted. Please try again.</source>
        <translation>Der Ort konnte nicht gelöscht werden. Bitte versuche es erneut.</translation>
    </message>
    <message>
        <source>No place to show yet</source>
        <translation>Noch kein Ort zum Anzeigen</translation>
    </message>
    <message>
        <source>Your location could not be found. Search for a city to see its weather.</source>
        <translation>Dein Standort konnte nicht ermittelt werden. Suche nach einer Stadt, um ihr Wetter zu sehen.</translation>
    </message>
    <message>
        <source>Search for a city to see its weather, or allow location use in Settings.</source>
        <translation>Suche nach einer Stadt, um ihr Wetter zu sehen, oder erlaube die Standortnutzung in den Einstellungen.</translation>
    </message>
    <message>
        <source>Location Permission</source>
        <translation>Standortberechtigung</translation>
    </message>
    <message>
        <source>Permission denied, in order to continue, please allow it in Settings.</source>
        <translation>Berechtigung verweigert. Um fortzufahren, erlaube sie bitte in den Einstellungen.</translation>
    </message>
    <message>
        <source>Go to settings</source>
        <translation>Zu den Einstellungen</translation>
    </message>
    <message>
        <source>My Location</source>
        <translation>Mein Standort</translation>
    </message>
    <message>
        <source>Daily details</source>
        <translation>Tagesdetails</translation>
    </message>
    <message>
        <source>Hourly details</source>
        <translation>Stundendetails</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Einheiten</translation>
    </message>
    <message>
        <source>The change could not be saved.</source>
        <translation>Die Änderung konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>Wind Speed</source>
        <translation>Windgeschwindigkeit</translation>
    </message>
    <message>
        <source>%@/h</source>
        <translation>%@/h</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Mostly Sunny</source>
        <translation>Überwiegend sonnig</translation>
    </message>
    <message>
        <source>Partly Sunny</source>
        <translation>Teilweise sonnig</translation>
    </message>
    <message>
        <source>Hazy Sunshine</source>
        <translation>Diesiger Sonnenschein</translation>
    </message>
    <message>
        <source>Mostly Cloudy</source>
        <translation>Überwiegend bewölkt</translation>
    </message>
    <message>
        <source>Mostly Cloudy w/ Showers</source>
        <translation>Überwiegend bewölkt mit Schauern</translation>
    </message>
    <message>
        <source>Partly Sunny w/ Showers</source>
        <translation>Teilweise sonnig mit Schauern</translation>
    </message>
    <message>
        <source>T-Storms</source>
        <translation>Gewitter</translation>
    </message>
    <message>
        <source>Mostly Cloudy w/ T-Storms</source>
        <translation>Überwiegend bewölkt mit Gewittern</translation>
    </message>
    <message>
        <source>Partly Sunny w/ T-Storms</source>
        <translation>Teilweise sonnig mit Gewittern</translation>
    </message>
    <message>
        <source>Mostly Cloudy w/ Flurries</source>
        <translation>Überwiegend bewölkt mit Schneeschauern</translation>
    </message>
    <message>
        <source>Partly Sunny w/ Flurries</source>
        <translation>Teilweise sonnig mit Schneeschauern</translation>
    </message>
    <message>
        <source>Mostly Cloudy w/ Snow</source>
        <translation>Überwiegend bewölkt mit Schnee</translation>
    </message>
    <message>
        <source>Freezing Rain</source>
        <translation>Gefrierender Regen</translation>
    </message>
    <message>
        <source>Rain and Snow</source>
        <translation>Schneeregen</translation>
    </message>
    <message>
        <source>Mostly Clear</source>
        <translation>Überwiegend klar</translation>
    </message>
    <message>
        <source>Partly Cloudy</source>
        <translation>Teilweise bewölkt</translation>
    </message>
    <message>
        <source>Hazy Moonlight</source>
        <translation>Diesiges Mondlicht</translation>
    </message>
    <message>
        <source>Partly Cloudy w/ Showers</source>
        <translation>Teilweise bewölkt mit Schauern</translation>
    </message>
    <message>
        <source>Partly Cloudy w/ T-Storms</source>
        <translation>Teilweise bewölkt mit Gewittern</translation>
    </message>
    <message>
        <source>Very High</source>
        <translation>Sehr hoch</translation>
    </message>
    <message>
        <source>Extreme</source>
        <translation>Extrem</translation>
    </message>
    <message>
        <source>Excellent</source>
        <translation>Ausgezeichnet</translation>
    </message>
    <message>
        <source>Fair</source>
        <translation>Befriedigend</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Schlecht</translation>
    </message>
    <message>
        <source>Very Poor</source>
        <translation>Sehr schlecht</translation>
    </message>
    <message>
        <source>Unhealthy for Sensitive Groups</source>
        <translation>Ungesund für empfindliche Gruppen</translation>
    </message>
    <message>
        <source>Very Unhealthy</source>
        <translation>Sehr ungesund</translation>
    </message>
    <message>
        <source>Hazardous</source>
        <translation>Gefährlich</translation>
    </message>
    <message>
        <source>Allow Weather Kivo to use your approximate location?</source>
        <translation>Darf Weather Kivo deinen ungefähren Standort verwenden?</translation>
    </message>
    <message>
        <source>Don&apos;t Allow</source>
        <translation>Nicht erlauben</translation>
    </message>
    <message>
        <source>Allow While Using App</source>
        <translation>Beim Verwenden der App erlauben</translation>
    </message>
    <message>
        <source>Welcome to Weather Kivo</source>
        <translation>Willkommen bei Weather Kivo</translation>
    </message>
    <message>
        <source>Weather Kivo uses your location, while you use the app, to show the weather where you are. It is sent only to look up your place and its forecast.</source>
        <translation>Weather Kivo verwendet deinen Standort, während du die App nutzt, um dir das Wetter dort zu zeigen, wo du bist. Er wird nur gesendet, um deinen Ort und seine Vorhersage zu finden.</translation>
    </message>
    <message>
        <source>Share anonymous usage data to help improve the app</source>
        <translation>Anonyme Nutzungsdaten teilen, um die App zu verbessern</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>H:</source>
        <translation>H:</translation>
    </message>
    <message>
        <source>L:</source>
        <translation>T:</translation>
    </message>
    <message>
        <source>Kivo AI</source>
        <translation>Kivo AI</translation>
    </message>
    <message>
        <source>Ask about the weather where you are and in your saved places: what to wear, whether to take an umbrella, when the rain will stop.</source>
        <translation>Frag nach dem Wetter an deinem Standort und an deinen gespeicherten Orten: was du anziehen sollst, ob du einen Schirm brauchst, wann der Regen aufhört.</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>Share usage analytics</source>
        <translation>Nutzungsanalysen teilen</translation>
    </message>
    <message>
        <source>Use my location</source>
        <translation>Meinen Standort verwenden</translation>
    </message>
    <message>
        <source>Weather data by Open-Meteo.com (CC BY 4.0)</source>
        <translation>Wetterdaten von Open-Meteo.com (CC BY 4.0)</translation>
    </message>
    <message>
        <source>Location access is off</source>
        <translation>Standortzugriff ist aus</translation>
    </message>
    <message>
        <source>This is a fallback place, shown because Weather Kivo cannot use your location.</source>
        <translation>Dies ist ein Ersatzort, angezeigt, weil Weather Kivo deinen Standort nicht verwenden kann.</translation>
    </message>
    <message>
        <source>Allow location</source>
        <translation>Standort erlauben</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Weather data</source>
        <translation>Wetterdaten</translation>
    </message>
    <message>
        <source>Made-up weather from the local gateway</source>
        <translation>Erfundenes Wetter vom lokalen Gateway</translation>
    </message>
    <message>
        <source>The weather gateway</source>
        <translation>Das Wetter-Gateway</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Gateway</translation>
    </message>
    <message>
        <source>On this computer (%1)</source>
        <translation>Auf diesem Computer (%1)</translation>
    </message>
    <message>
        <source>Artwork</source>
        <translation>Grafiken</translation>
    </message>
    <message>
        <source>Drawn for Weather Kivo, %1</source>
        <translation>Für Weather Kivo gezeichnet, %1</translation>
    </message>
    <message>
        <source>Project page</source>
        <translation>Projektseite</translation>
    </message>
</context>
</TS>
