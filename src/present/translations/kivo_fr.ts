<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Kivo</name>
    <message>
        <source>Sunny</source>
        <translation>Ensoleillé</translation>
    </message>
    <message>
        <source>Mostly sunny</source>
        <translation>Plutôt ensoleillé</translation>
    </message>
    <message>
        <source>Partly sunny</source>
        <translation>Partiellement ensoleillé</translation>
    </message>
    <message>
        <source>Intermittent Clouds</source>
        <translation>Nuages intermittents</translation>
    </message>
    <message>
        <source>Hazy sunshine</source>
        <translation>Soleil voilé</translation>
    </message>
    <message>
        <source>Mostly cloudy</source>
        <translation>Plutôt nuageux</translation>
    </message>
    <message>
        <source>Cloudy</source>
        <translation>Nuageux</translation>
    </message>
    <message>
        <source>Dreary (Overcast)</source>
        <translation>Maussade (couvert)</translation>
    </message>
    <message>
        <source>Fog</source>
        <translation>Brouillard</translation>
    </message>
    <message>
        <source>Showers</source>
        <translation>Averses</translation>
    </message>
    <message>
        <source>Mostly cloudy with showers</source>
        <translation>Plutôt nuageux avec averses</translation>
    </message>
    <message>
        <source>Partly sunny with showers</source>
        <translation>Partiellement ensoleillé avec averses</translation>
    </message>
    <message>
        <source>T-storms</source>
        <translation>Orages</translation>
    </message>
    <message>
        <source>Mostly cloudy with t-storms</source>
        <translation>Plutôt nuageux avec orages</translation>
    </message>
    <message>
        <source>Partly sunny with t-storms</source>
        <translation>Partiellement ensoleillé avec orages</translation>
    </message>
    <message>
        <source>Rain</source>
        <translation>Pluie</translation>
    </message>
    <message>
        <source>Flurries</source>
        <translation>Averses de neige</translation>
    </message>
    <message>
        <source>Mostly cloudy with flurries</source>
        <translation>Plutôt nuageux avec averses de neige</translation>
    </message>
    <message>
        <source>Partly sunny with flurries</source>
        <translation>Partiellement ensoleillé avec averses de neige</translation>
    </message>
    <message>
        <source>Snow</source>
        <translation>Neige</translation>
    </message>
    <message>
        <source>Mostly cloudy with snow</source>
        <translation>Plutôt nuageux avec neige</translation>
    </message>
    <message>
        <source>Ice</source>
        <translation>Glace</translation>
    </message>
    <message>
        <source>Sleet</source>
        <translation>Grésil</translation>
    </message>
    <message>
        <source>Freezing rain</source>
        <translation>Pluie verglaçante</translation>
    </message>
    <message>
        <source>Rain and snow</source>
        <translation>Pluie et neige</translation>
    </message>
    <message>
        <source>Hot</source>
        <translation>Chaud</translation>
    </message>
    <message>
        <source>Cold</source>
        <translation>Froid</translation>
    </message>
    <message>
        <source>Windy</source>
        <translation>Venteux</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Dégagé</translation>
    </message>
    <message>
        <source>Mostly clear</source>
        <translation>Plutôt dégagé</translation>
    </message>
    <message>
        <source>Partly cloudy</source>
        <translation>Partiellement nuageux</translation>
    </message>
    <message>
        <source>Hazy moonlight</source>
        <translation>Clair de lune voilé</translation>
    </message>
    <message>
        <source>Partly cloudy with showers</source>
        <translation>Partiellement nuageux avec averses</translation>
    </message>
    <message>
        <source>Partly cloudy with t-storms</source>
        <translation>Partiellement nuageux avec orages</translation>
    </message>
    <message>
        <source>Now</source>
        <translation>Maintenant</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Aujourd’hui</translation>
    </message>
    <message>
        <source>Tomorrow</source>
        <translation>Demain</translation>
    </message>
    <message>
        <source>Sunday</source>
        <translation>dimanche</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>lundi</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>mardi</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>mercredi</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>jeudi</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>vendredi</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>samedi</translation>
    </message>
    <message>
        <source>January %@</source>
        <translation>%@ janvier</translation>
    </message>
    <message>
        <source>February %@</source>
        <translation>%@ février</translation>
    </message>
    <message>
        <source>March %@</source>
        <translation>%@ mars</translation>
    </message>
    <message>
        <source>April %@</source>
        <translation>%@ avril</translation>
    </message>
    <message>
        <source>May %@</source>
        <translation>%@ mai</translation>
    </message>
    <message>
        <source>June %@</source>
        <translation>%@ juin</translation>
    </message>
    <message>
        <source>July %@</source>
        <translation>%@ juillet</translation>
    </message>
    <message>
        <source>August %@</source>
        <translation>%@ août</translation>
    </message>
    <message>
        <source>September %@</source>
        <translation>%@ septembre</translation>
    </message>
    <message>
        <source>October %@</source>
        <translation>%@ octobre</translation>
    </message>
    <message>
        <source>November %@</source>
        <translation>%@ novembre</translation>
    </message>
    <message>
        <source>December %@</source>
        <translation>%@ décembre</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>heures</translation>
    </message>
    <message>
        <source>Sunrise</source>
        <translation>Lever du soleil</translation>
    </message>
    <message>
        <source>Sunset</source>
        <translation>Coucher du soleil</translation>
    </message>
    <message>
        <source>UV Index</source>
        <translation>Indice UV</translation>
    </message>
    <message>
        <source>Air Quality</source>
        <translation>Qualité de l’air</translation>
    </message>
    <message>
        <source>Hours of Sun</source>
        <translation>Heures de soleil</translation>
    </message>
    <message>
        <source>Precipitation</source>
        <translation>Précipitations</translation>
    </message>
    <message>
        <source>Wind</source>
        <translation>Vent</translation>
    </message>
    <message>
        <source>Humidity</source>
        <translation>Humidité</translation>
    </message>
    <message>
        <source>Feels Like</source>
        <translation>Ressenti</translation>
    </message>
    <message>
        <source>Visibility</source>
        <translation>Visibilité</translation>
    </message>
    <message>
        <source>Pressure</source>
        <translation>Pression</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Faible</translation>
    </message>
    <message>
        <source>Moderate</source>
        <translation>Modéré</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Élevé</translation>
    </message>
    <message>
        <source>Good</source>
        <translation>Bonne</translation>
    </message>
    <message>
        <source>Unhealthy</source>
        <translation>Mauvaise</translation>
    </message>
    <message>
        <source>No internet connection</source>
        <translation>Pas de connexion Internet</translation>
    </message>
    <message>
        <source>You currently have no internet connection.</source>
        <translation>Vous n’avez actuellement aucune connexion Internet.</translation>
    </message>
    <message>
        <source>You currently have no internet connection. The information displayed below was last updated at</source>
        <translation>Vous n’avez actuellement aucune connexion Internet. Les informations ci-dessous ont été mises à jour pour la dernière fois à</translation>
    </message>
    <message>
        <source>The weather service cannot be reached right now.</source>
        <translation>Le service météo est injoignable pour le moment.</translation>
    </message>
    <message>
        <source>The weather service cannot be reached right now. The information displayed below was last updated at</source>
        <translation>Le service météo est injoignable pour le moment. Les informations ci-dessous ont été mises à jour pour la dernière fois à</translation>
    </message>
    <message>
        <source>Weather service unavailable</source>
        <translation>Service météo indisponible</translation>
    </message>
    <message>
        <source>Updated at %1</source>
        <translation>Mis à jour à %1</translation>
    </message>
    <message>
        <source>Updated %1</source>
        <translation>Mis à jour le %1</translation>
    </message>
    <message>
        <source>Checking conditions...</source>
        <translation>Vérification des conditions...</translation>
    </message>
    <message>
        <source>Getting the latest forecast for your locations</source>
        <translation>Récupération des dernières prévisions pour vos lieux</translation>
    </message>
    <message>
        <source>Saved locations are full</source>
        <translation>Lieux enregistrés complets</translation>
    </message>
    <message>
        <source>Delete a city from your saved locations before adding another.</source>
        <translation>Supprimez une ville de vos lieux enregistrés avant d’en ajouter une autre.</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Loading Results...</source>
        <translation>Chargement des résultats...</translation>
    </message>
    <message>
        <source>Hourly Forecast</source>
        <translation>Prévisions horaires</translation>
    </message>
    <message>
        <source>15-Day Forecast</source>
        <translation>Prévisions sur 15 jours</translation>
    </message>
    <message>
        <source>Locations</source>
        <translation>Lieux</translation>
    </message>
    <message>
        <source>Use Current Location</source>
        <translation>Utiliser la position actuelle</translation>
    </message>
    <message>
        <source>Search for a city</source>
        <translation>Rechercher une ville</translation>
    </message>
    <message>
        <source>No Results Found</source>
        <translation>Aucun résultat</translation>
    </message>
    <message>
        <source>Type at least 2 words</source>
        <translation>Saisissez au moins 2 caractères</translation>
    </message>
    <message>
        <source>An error occurred</source>
        <translation>Une erreur est survenue</translation>
    </message>
    <message>
        <source>Please try again. If the error persists, contact our support.</source>
        <translation>Veuillez réessayer. Si l’erreur persiste, contactez notre assistance.</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>The weather could not be refreshed.</source>
        <translation>La météo n’a pas pu être actualisée.</translation>
    </message>
    <message>
        <source>Some places could not be refreshed.</source>
        <translation>Certains lieux n’ont pas pu être actualisés.</translation>
    </message>
    <message>
        <source>The place could not be added. Please try again.</source>
        <translation>Le lieu n’a pas pu être ajouté. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>The place could not be deleted. Please try again.</source>
        <translation>Le lieu n’a pas pu être supprimé. Veuillez réessayer.</translation>
    </message>
    <message>
        <source>No place to show yet</source>
        <translation>Aucun lieu à afficher pour l’instant</translation>
    </message>
    <message>
        <source>Your location could not be found. Search for a city to see its weather.</source>
        <translation>Votre position est introuvable. Recherchez une ville pour voir sa météo.</translation>
    </message>
    <message>
        <source>Search for a city to see its weather, or allow location use in Settings.</source>
        <translation>Recherchez une ville pour voir sa météo, ou autorisez la position dans les Réglages.</translation>
    </message>
    <message>
        <source>Location Permission</source>
        <translation>Autorisation de localisation</translation>
    </message>
    <message>
        <source>Permission denied, in order to continue, please allow it in Settings.</source>
        <translation>Autorisation refusée. Pour continuer, veuillez l’accorder dans les Réglages.</translation>
    </message>
    <message>
        <source>Go to settings</source>
        <translation>Ouvrir les réglages</translation>
    </message>
    <message>
        <source>My Location</source>
        <translation>Ma position</translation>
    </message>
    <message>
        <source>Daily details</source>
        <translation>Détails du jour</translation>
    </message>
    <message>
        <source>Hourly details</source>
        <translation>Détails horaires</translation>
    </message>
    <message>
        <source>Units</source>
        <translation>Unités</translation>
    </message>
    <message>
        <source>The change could not be saved.</source>
        <translation>La modification n’a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Température</translation>
    </message>
    <message>
        <source>Wind Speed</source>
        <translation>Vitesse du vent</translation>
    </message>
    <message>
        <source>%@/h</source>
        <translation>%@/h</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Mostly Sunny</source>
        <translation>Plutôt ensoleillé</translation>
    </message>
    <message>
        <source>Partly Sunny</source>
        <translation>Partiellement ensoleillé</translation>
    </message>
    <message>
        <source>Hazy Sunshine</source>
        <translation>Soleil voilé</translation>
    </message>
    <message>
        <source>Mostly Cloudy</source>
        <translation>Plutôt nuageux</translation>
    </message>
    <message>
        <source>Mostly Cloudy w/ Showers</source>
        <translation>Plutôt nuageux avec averses</translation>
    </message>
    <message>
        <source>Partly Sunny w/ Showers</source>
        <translation>Partiellement ensoleillé avec averses</translation>
    </message>
    <message>
        <source>T-Storms</source>
        <translation>Orages</translation>
    </message>
    <message>
        <source>Mostly Cloudy w/ T-Storms</source>
        <translation>Plutôt nuageux avec orages</translation>
    </message>
    <message>
        <source>Partly Sunny w/ T-Storms</source>
        <translation>Partiellement ensoleillé avec orages</translation>
    </message>
    <message>
        <source>Mostly Cloudy w/ Flurries</source>
        <translation>Plutôt nuageux avec averses de neige</translation>
    </message>
    <message>
        <source>Partly Sunny w/ Flurries</source>
        <translation>Partiellement ensoleillé avec averses de neige</translation>
    </message>
    <message>
        <source>Mostly Cloudy w/ Snow</source>
        <translation>Plutôt nuageux avec neige</translation>
    </message>
    <message>
        <source>Freezing Rain</source>
        <translation>Pluie verglaçante</translation>
    </message>
    <message>
        <source>Rain and Snow</source>
        <translation>Pluie et neige</translation>
    </message>
    <message>
        <source>Mostly Clear</source>
        <translation>Plutôt dégagé</translation>
    </message>
    <message>
        <source>Partly Cloudy</source>
        <translation>Partiellement nuageux</translation>
    </message>
    <message>
        <source>Hazy Moonlight</source>
        <translation>Clair de lune voilé</translation>
    </message>
    <message>
        <source>Partly Cloudy w/ Showers</source>
        <translation>Partiellement nuageux avec averses</translation>
    </message>
    <message>
        <source>Partly Cloudy w/ T-Storms</source>
        <translation>Partiellement nuageux avec orages</translation>
    </message>
    <message>
        <source>Very High</source>
        <translation>Très élevé</translation>
    </message>
    <message>
        <source>Extreme</source>
        <translation>Extrême</translation>
    </message>
    <message>
        <source>Excellent</source>
        <translation>Excellente</translation>
    </message>
    <message>
        <source>Fair</source>
        <translation>Correcte</translation>
    </message>
    <message>
        <source>Poor</source>
        <translation>Médiocre</translation>
    </message>
    <message>
        <source>Very Poor</source>
        <translation>Très médiocre</translation>
    </message>
    <message>
        <source>Unhealthy for Sensitive Groups</source>
        <translation>Mauvaise pour les personnes sensibles</translation>
    </message>
    <message>
        <source>Very Unhealthy</source>
        <translation>Très mauvaise</translation>
    </message>
    <message>
        <source>Hazardous</source>
        <translation>Dangereuse</translation>
    </message>
    <message>
        <source>Allow Weather Kivo to use your approximate location?</source>
        <translation>Autoriser Weather Kivo à utiliser votre position approximative ?</translation>
    </message>
    <message>
        <source>Don&apos;t Allow</source>
        <translation>Ne pas autoriser</translation>
    </message>
    <message>
        <source>Allow While Using App</source>
        <translation>Autoriser lorsque l’app est active</translation>
    </message>
    <message>
        <source>Welcome to Weather Kivo</source>
        <translation>Bienvenue dans Weather Kivo</translation>
    </message>
    <message>
        <source>Weather Kivo uses your location, while you use the app, to show the weather where you are. It is sent only to look up your place and its forecast.</source>
        <translation>Weather Kivo utilise votre position, pendant que vous utilisez l’app, pour afficher la météo là où vous êtes. Elle sert uniquement à trouver votre lieu et ses prévisions.</translation>
    </message>
    <message>
        <source>Share anonymous usage data to help improve the app</source>
        <translation>Partager des données d’utilisation anonymes pour aider à améliorer l’app</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>H:</source>
        <translation>H:</translation>
    </message>
    <message>
        <source>L:</source>
        <translation>B:</translation>
    </message>
    <message>
        <source>Kivo AI</source>
        <translation>Kivo AI</translation>
    </message>
    <message>
        <source>Ask about the weather where you are and in your saved places: what to wear, whether to take an umbrella, when the rain will stop.</source>
        <translation>Posez vos questions sur la météo là où vous êtes et dans vos lieux enregistrés : que porter, faut-il prendre un parapluie, quand la pluie s’arrêtera-t-elle.</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Langue</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Confidentialité</translation>
    </message>
    <message>
        <source>Share usage analytics</source>
        <translation>Partager les statistiques d’utilisation</translation>
    </message>
    <message>
        <source>Use my location</source>
        <translation>Utiliser ma position</translation>
    </message>
    <message>
        <source>Weather data by Open-Meteo.com (CC BY 4.0)</source>
        <translation>Données météo : Open-Meteo.com (CC BY 4.0)</translation>
    </message>
    <message>
        <source>Location access is off</source>
        <translation>L’accès à la position est désactivé</translation>
    </message>
    <message>
        <source>This is a fallback place, shown because Weather Kivo cannot use your location.</source>
        <translation>Ce lieu de remplacement s’affiche car Weather Kivo ne peut pas utiliser votre position.</translation>
    </message>
    <message>
        <source>Allow location</source>
        <translation>Autoriser la position</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Weather data</source>
        <translation>Données météo</translation>
    </message>
    <message>
        <source>Made-up weather from the local gateway</source>
        <translation>Météo fictive de la passerelle locale</translation>
    </message>
    <message>
        <source>The weather gateway</source>
        <translation>La passerelle météo</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>Passerelle</translation>
    </message>
    <message>
        <source>On this computer (%1)</source>
        <translation>Sur cet ordinateur (%1)</translation>
    </message>
    <message>
        <source>Artwork</source>
        <translation>Illustrations</translation>
    </message>
    <message>
        <source>Drawn for Weather Kivo, %1</source>
        <translation>Dessinées pour Weather Kivo, %1</translation>
    </message>
    <message>
        <source>Project page</source>
        <translation>Page du projet</translation>
    </message>
</context>
</TS>
