#!/usr/bin/env python3
"""Builds the sample local settings database data/Database/Local.bdb.

    make_local_db.py [OUTPUT.bdb] [--dump]

The local settings are what the game reads at start-up and what its setup
rewrites: the chosen screen mode of the chosen display device, the sound
device, the language, the network connection, the display quality presets
and the two device flags, plus the texts of the setup in each language.
Column 0 of every table is its int key. The sample chooses 800 x 600 in 32
bits on one display device, the default sound output (all-zero identifier),
English, and the automatic display quality (ConfigVideo row 5); both device
flags are 1, as after a clean exit. Its one display device ("Default
display", identifier all zero) is no machine's own, so the first start of
the game shows the setup dialog, which then records this machine's device.

The file is written by the independent ".bdb" writer of the database tests
(tests/database/bdb_reference.py), plain, so the same sources give the same
bytes. --dump prints its text dump.
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, 'tests', 'database'))
import bdb_reference as bdb  # noqa: E402
import bdb_recipe  # noqa: E402

I, F, S = bdb.INT_T, bdb.FLOAT_T, bdb.STRING_T

# Screen modes as the settings store them: (bit, width, height, colour depth).
MODES = [(1, 640, 480, 16), (2, 640, 480, 32), (4, 800, 600, 16), (8, 800, 600, 32),
         (16, 1024, 768, 16), (32, 1024, 768, 32), (64, 1280, 960, 16), (128, 1280, 960, 32),
         (1024, 1600, 1200, 16), (2048, 1600, 1200, 32)]
CHOSEN_MODE_BIT = 8

LANGUAGES = [('Fran\xe7ais', 'Francais'), ('English', 'English')]
CHOSEN_LANGUAGE = 2

# The setup's captions and a few texts of the sample game script, by text
# number: (French, English).
LOCAL_STRINGS = [
    (1, 'Bienvenue \xe0 Zandrel', 'Welcome to Zandrel'),
    (2, 'Au revoir', 'Goodbye'),
    (1099, 'Son', 'Sound'),
    (1929, 'Langue', 'Language'),
    (1930, 'Connexion', 'Connection'),
    (1931, 'Vid\xe9o', 'Video'),
    (1932, 'Acc\xe9l\xe9ration mat\xe9rielle', 'Hardware Acceleration'),
    # The race view's loading steps (game database "Chargements" rows 1 to 5).
    (2001, 'Chargement du champ de courses', 'Loading the racecourse'),
    (2002, 'Chargement du ciel', 'Loading the sky'),
    (2003, 'Chargement des chevaux', 'Loading the horses'),
    (2004, 'Chargement du d\xe9cor', 'Loading the scenery'),
    (2005, 'Pr\xeat', 'Ready'),
    (1751, 'Cr\xe9ation du monde...', 'Making the world...'),
    # The sample game's screens (data/scripts/game.bnd).
    (3001, 'Nouvelle partie', 'New game'),
    (3002, 'Continuer', 'Continue'),
    (3003, 'H\xe9berger une partie', 'Host a game'),
    (3004, 'Rejoindre une partie', 'Join a game'),
    (3005, 'Options', 'Options'),
    (3006, 'Quitter', 'Quit'),
    (3010, 'Semaine', 'Week'),
    (3011, 'Ann\xe9e', 'Year'),
    (3012, 'Tr\xe9sorerie', 'Treasury'),
    (3013, 'Chevaux', 'Horses'),
    (3014, 'Personnel', 'Staff'),
    (3015, 'B\xe2timents', 'Buildings'),
    (3016, 'Budget de la semaine', 'Budget of the week'),
    (3017, 'Informations', 'Informations'),
    (3018, 'Nouvelles', 'News'),
    (3020, 'Fin de semaine', 'End the week'),
    (3021, 'R\xe9union de courses', 'Race meeting'),
    (3022, 'Vente aux ench\xe8res', 'Auction'),
    (3023, 'Sauvegarder', 'Save'),
    (3024, 'Menu principal', 'Main menu'),
    (3025, 'Acheter un cheval', 'Buy a horse'),
    (3030, 'Courses de la semaine', 'Races of the week'),
    (3031, 'Partants', 'Runners'),
    (3032, 'Cote', 'Odds'),
    (3033, 'Pronostic', 'Tip'),
    (3034, 'Parier 1000 sur le partant', 'Bet 1000 on the runner'),
    (3035, 'Regarder la course', 'Watch the race'),
    (3036, 'Pari plac\xe9', 'Bet placed'),
    (3037, 'Retour', 'Back'),
    (3038, 'Aucune course cette semaine', 'No race this week'),
    (3039, 'Engager un cheval', 'Enter a horse'),
    (3040, 'Course', 'Race'),
    (3041, 'Cam\xe9ra', 'Camera'),
    (3042, 'Cravache', 'Whip'),
    (3043, 'Acc\xe9l\xe9rer', 'Faster'),
    (3044, 'Vitesse du jeu', 'Game speed'),
    (3045, 'Ralentir', 'Slower'),
    (3046, 'Vue', 'View'),
    (3047, 'suivre le cheval', 'following the horse'),
    (3048, 'cam\xe9ras de la piste', 'track cameras'),
    (3050, 'R\xe9sultats', 'Results'),
    (3051, 'Gains', 'Prize'),
    (3052, 'Paris', 'Bets'),
    (3053, 'Continuer', 'Continue'),
    (3060, 'Ench\xe8re', 'Bid'),
    (3061, 'Offre', 'Offer'),
    (3062, 'Adjug\xe9', 'Sold'),
    (3063, 'Surench\xe9rir', 'Raise the bid'),
    (3070, 'Langue', 'Language'),
    (3071, 'La fen\xeatre de configuration s\x27ouvre avec GameZD -setupalone',
     'The setup dialog opens with GameZD -setupalone'),
    (3080, 'Partie sauvegard\xe9e', 'Game saved'),
    (3081, 'Aucune partie sauvegard\xe9e', 'No saved game'),
    (3082, 'En attente des joueurs...', 'Waiting for players...'),
    (3083, 'Connect\xe9 \xe0 l\x27h\xf4te', 'Connected to the host'),
    (3084, 'Un joueur est parti', 'A player left'),
    (3085, 'La partie n\x27a pas pu \xeatre sauvegard\xe9e ; la sauvegarde pr\xe9c\xe9dente est intacte',
     'The game could not be saved; the previous save is kept'),
    (3086, 'Cette course a d\xe9j\xe0 \xe9t\xe9 courue', 'This race has already been run'),
    (3087, 'Tr\xe9sorerie insuffisante pour ce pari', 'Not enough money for this bet'),
    (3088, 'Ce cheval est d\xe9j\xe0 engag\xe9 cette semaine', 'This horse is already entered this week'),
    (3089, 'courue', 'run'),
    (3090, 'Toutes les courses de la r\xe9union ont \xe9t\xe9 courues', 'Every race of the meeting has been run'),
    (3091, 'La partie en cours n\x27est pas sauvegard\xe9e : continuer sans sauvegarder ?',
     'The game in progress is not saved: go on without saving?'),
    (3092, 'Oui', 'Yes'),
    (3093, 'Remplacer la partie sauvegard\xe9e par celle-ci ?', 'Replace the saved game with this one?'),
    (3096, 'Aucun cheval de cette race \xe0 engager', 'No horse of this breed to enter'),
    # Texts the game server copies into the adverts, the financial analysis
    # and the advice.
    (217, 'Lad', 'Lad'),
    (233, 'Galopeur', 'Galloper'),
    (234, 'Trotteur', 'Trotter'),
    (947, 'Secr\xe9taire', 'Secretary'),
    (948, 'Agent d\x27entretien', 'Maintenance worker'),
    (1455, 'Professionnel reconnu', 'Well-known professional'),
    (1456, 'Jeune et motiv\xe9', 'Young and keen'),
    (1457, 'Exp\xe9rience solide', 'Solid experience'),
    (1458, 'cherche une place comme', 'looks for a job as'),
    (1459, 'propose ses services comme', 'offers his services as'),
    (1460, 'Disponible de suite', 'Free at once'),
    (1461, 'R\xe9f\xe9rences sur demande', 'References on request'),
    (1462, 'Salaire \xe0 discuter', 'Salary open to talks'),
    (1465, 'Entreprise de construction propose', 'A builder offers'),
    (1466, 'Occasion \xe0 saisir', 'A chance to take'),
    (1467, 'Travaux rapides', 'Quick works'),
    (1468, 'niveau 3', 'level 3'),
    (1469, 'niveau 2', 'level 2'),
    (1470, 'niveau 1', 'level 1'),
    (1471, '\xc0 vendre', 'For sale'),
    (1472, 'Belle occasion', 'A fine bargain'),
    (1473, 'Vente urgente', 'Urgent sale'),
    (1474, 'Cheval prometteur', 'A promising horse'),
    (1475, 'Excellent pedigree', 'Excellent pedigree'),
    (1476, 'Prix int\xe9ressant', 'Good price'),
    (1490, 'Visite possible', 'Visits welcome'),
    (1491, 'Prix ferme', 'Fixed price'),
    (1492, 'Papiers en r\xe8gle', 'Papers in order'),
    (1493, 'V\xe9t\xe9rinaire pass\xe9', 'Vet checked'),
    (1494, 'Bon caract\xe8re', 'Good temper'),
    (1495, 'Pr\xeat \xe0 courir', 'Ready to race'),
    (1524, 'Situation saine : plus d\x27un an de r\xe9serve', 'Sound: more than a year in reserve'),
    (1525, 'Situation correcte : plus de six mois de r\xe9serve', 'Fair: more than six months in reserve'),
    (1526, 'Situation fragile : moins de six mois de r\xe9serve', 'Fragile: less than six months in reserve'),
    (1527, 'Tr\xe9sorerie n\xe9gative : pensez \xe0 un emprunt', 'Treasury below zero: think of a loan'),
    (1528, 'Tr\xe9sorerie n\xe9gative malgr\xe9 l\x27emprunt', 'Treasury below zero despite the loan'),
    (1529, 'D\xe9couvert d\xe9pass\xe9', 'Overdraft exceeded'),
    (1531, 'Attention : vous \xeates \xe0 d\xe9couvert', 'Warning: you are overdrawn'),
    (1532, 'Attention : votre d\xe9couvert d\xe9passe le d\xe9couvert autoris\xe9',
     'Warning: your overdraft is past the allowed overdraft'),
    (1533, 'Conseil : construisez une pension et un haras', 'Advice: build boarding stables and a stud'),
    (1534, 'Conseil : agrandissez votre pension', 'Advice: enlarge your boarding stables'),
    (1535, 'Conseil : vos boxes sont pleins', 'Advice: your boxes are full'),
    (1830, 'La Gazette des Courses', 'The Racing Gazette'),
    (1831, 'Le Journal du Turf', 'The Turf Journal'),
    (1832, 'L\x27\xc9cho des Haras', 'The Stud Echo'),
    (1833, 'Galop Magazine', 'Gallop Magazine'),
    # The texts the sample game database names: race levels, building slots.
    (601, 'Niveau 1', 'Level 1'),
    (602, 'Niveau 2', 'Level 2'),
    (603, 'Niveau 3', 'Level 3'),
    (604, 'Niveau 4', 'Level 4'),
    (605, 'Niveau 5', 'Level 5'),
    (800, 'Boxes', 'Boxes'),
    (805, 'Piste d\x27entra\xeenement', 'Training track'),
    (806, 'Infirmerie', 'Infirmary'),
    (807, 'Pension', 'Boarding stables'),
    (808, 'Man\xe8ge', 'Riding school'),
    (809, 'Piste de galop', 'Gallop strip'),
    (810, 'Paddock', 'Outdoor paddock'),
]
# The tipsters' words (formatted strings 199 to 231), one drawn for each tip.
TIPS = [((fr + ' ' + fr_end).strip(), (en + ' ' + en_end).strip())
        for fr, en in [('Mon favori', 'My favourite'), ('Je le vois gagner', 'I see it win'),
                       ('\xc0 jouer sans h\xe9siter', 'Back it without a doubt')]
        for fr_end, en_end in [('', ''), ('!', '!'), ('sur ce terrain', 'on this ground'),
                               ('\xe0 cette distance', 'at this distance'), ('cette fois', 'this time'),
                               ('avec ce jockey', 'with this jockey'), ('en forme', 'in form'),
                               ('malgr\xe9 la cote', 'whatever the odds'), ('pour la place', 'for a place'),
                               ('en outsider', 'as an outsider'), ('sans discussion', 'no question')]]
# The building types of the sample catalogue in its order (the descriptions
# 701 to 721, three levels each).
BUILDING_TYPE_NAMES = [('Boxes', 'Boxes'), ('Piste d\x27entra\xeenement', 'Training track'),
                       ('Infirmerie', 'Infirmary'), ('Pension', 'Boarding stables'),
                       ('Man\xe8ge', 'Riding school'), ('Piste de galop', 'Gallop strip'),
                       ('Paddock', 'Outdoor paddock')]
FORMATED_STRINGS = [
    (1, 'Semaine %d', 'Week %d'),
    (2, '%d secondes', '%d seconds'),
    # The informations and news of the week simulation.
    (129, 'La saison des courses commence', 'The racing season begins'),
    (130, 'La saison des courses touche \xe0 sa fin', 'The racing season draws to its end'),
    (131, 'Les travaux d\x27un b\xe2timent sont termin\xe9s', 'The works on a building are finished'),
    (138, 'Votre tr\xe9sorerie est n\xe9gative', 'Your treasury is negative'),
    (169, 'Il g\xe8le', 'Frost'),
    (170, 'Il pleut', 'Rain'),
    (171, 'Le beau temps revient', 'The weather clears'),
    (173, 'Un cheval monte de niveau', 'A horse moves up a level'),
    (174, 'Un cheval monte de niveau', 'A horse moves up a level'),
    (175, 'Un champion prend sa retraite', 'A champion retires'),
    (186, 'Un cheval a \xe9t\xe9 vendu', 'A horse was sold'),
    (187, 'Un cheval n\x27a pas trouv\xe9 d\x27acheteur', 'A horse found no buyer'),
    (343, 'Un cheval prend sa retraite', 'A horse retires'),
    (132, 'Le v\xe9t\xe9rinaire est pass\xe9', 'The vet came by'),
    (133, 'Le v\xe9t\xe9rinaire approuve la ration', 'The vet approves the feed'),
    (134, 'Un poulain est n\xe9', 'A foal is born'),
    (135, 'Un cheval est bless\xe9', 'A horse is injured'),
    (136, 'Un cheval est malade', 'A horse is ill'),
    (137, 'Un cheval est gu\xe9ri', 'A horse is cured'),
    (139, 'Le personnel a bon moral', 'The staff are in good spirits'),
    (140, 'Le moral du personnel baisse', 'The staff morale is low'),
    (141, 'Le personnel est tr\xe8s m\xe9content', 'The staff are very unhappy'),
    (142, 'Du personnel ext\xe9rieur a \xe9t\xe9 engag\xe9', 'External staff were hired'),
    (144, 'Un b\xe2timent est propos\xe9', 'A building is offered'),
    (145, 'Du personnel se propose', 'Staff offer their services'),
    (149, 'Des chevaux sont \xe0 vendre', 'Horses are for sale'),
    (150, 'Vous \xeates invit\xe9 \xe0 une vente aux ench\xe8res', 'You are invited to an auction'),
    (151, 'La vente aux ench\xe8res approche', 'The auction is near'),
    (163, 'Je prends !', 'I take it!'),
    (164, 'Plus haut !', 'Higher!'),
    (165, 'Voil\xe0 mon offre', 'Here is my offer'),
    (166, 'J\x27ench\xe9ris', 'I bid'),
    (167, 'Premi\xe8re offre', 'First bid'),
    (176, 'Classement des \xe9curies', 'Stable rankings'),
    (184, 'Fin de pension', 'A boarding stay ends'),
    (357, 'Il g\xe8le', 'Frost'),
    (358, 'Il g\xe8le', 'Frost'),
    (359, 'Il pleut', 'Rain'),
    (360, 'Il pleut', 'Rain'),
    (86, 'La ration d\x27un cheval est d\xe9s\xe9quilibr\xe9e', 'A horse\x27s feed is unbalanced'),
    (143, 'Un cheval cherche une pension', 'A horse looks for boarding'),
    (146, 'Pension demand\xe9e pour un trotteur', 'Boarding wanted for a trotter'),
    (147, 'Propri\xe9taire cherche une \xe9curie d\x27accueil', 'An owner looks for a stable'),
    (148, 'Pension pour quelques semaines', 'Boarding for a few weeks'),
    (152, 'Votre tr\xe9sorerie est positive', 'Your treasury is positive'),
    (153, 'Votre tr\xe9sorerie est n\xe9gative', 'Your treasury is negative'),
    (154, 'D\xe9couvert autoris\xe9 d\xe9pass\xe9', 'Allowed overdraft exceeded'),
    (155, 'Aucun emprunt en cours', 'No loan running'),
    (156, 'Un emprunt est en cours', 'A loan is running'),
    (157, 'Vous pourriez construire : $DATASTRING1. ', 'You could build: $DATASTRING1. '),
    (195, 'Vente aux ench\xe8res de printemps', 'Spring horse sale'),
    (196, 'Vente aux ench\xe8res d\x27automne', 'Autumn horse sale'),
    (310, 'Objectif atteint', 'Objective reached'),
    (315, 'Vente aux ench\xe8res d\x27hiver', 'Winter horse sale'),
    (316, 'Vente aux ench\xe8res de fin d\x27ann\xe9e', 'Year-end horse sale'),
    (323, 'Votre cheval a couru', 'Your horse has raced'),
    # The jockeys' comments of the sample game database.
    (101, 'Il a bien couru, il peut mieux faire', 'He ran well and can do better'),
    (102, 'Parti trop vite, il a manqu\xe9 de fond', 'Went too fast and ran out of breath'),
    (103, 'Il n\x27a jamais \xe9t\xe9 dans le coup', 'He was never in it'),
    (104, 'Mal plac\xe9 au d\xe9part', 'Badly placed at the start'),
] + [(199 + i, fr, en) for i, (fr, en) in enumerate(TIPS)] + [
    (701 + 3 * t + level, '%s, niveau %d' % (fr, level + 1), '%s, level %d' % (en, level + 1))
    for t, (fr, en) in enumerate(BUILDING_TYPE_NAMES) for level in range(3)]

# The management screens of the sample game (data/scripts/kit.bnd and the
# screen files it serves), by text number: (French, English). Counted nouns
# come in pairs, singular then plural.
MANAGEMENT_STRINGS = [
    (3101, 'Pr\xe9c\xe9dent', 'Previous'),
    (3102, 'Suivant', 'Next'),
    (3103, 'Page pr\xe9c\xe9dente', 'Previous page'),
    (3104, 'Page suivante', 'Next page'),
    (3105, 'Lignes', 'Lines'),
    (3106, 'Oui', 'Yes'),
    (3107, 'Non', 'No'),
    (3110, 'Gestion', 'Management'),
    (3111, 'Qualit\xe9 d\'affichage', 'Display quality'),
    (3112, 'Vid\xe9o et son changent au prochain d\xe9marrage', 'Video and sound change at the next start'),
    (3120, 'Fiche du cheval', 'Horse sheet'),
    (3121, 'Forme', 'Form'),
    (3122, 'Condition', 'Condition'),
    (3123, 'course', 'race'),
    (3124, 'courses', 'races'),
    (3125, 'Programme', 'Planning'),
    (3126, 'an', 'year'),
    (3127, 'ans', 'years'),
    (3131, 'galopeur', 'galloper'),
    (3132, 'trotteur', 'trotter'),
    (3133, 'm\xe2le', 'male'),
    (3134, 'femelle', 'female'),
    (3135, 'inconnue', 'unknown'),
    (3136, 'Poulain \xe0 na\xeetre', 'Foal not yet born'),
    (3137, 'Bless\xe9', 'Injured'),
    (3138, 'Malade', 'Ill'),
    (3139, 'Pleine', 'In foal'),
    (3140, 'Puissance', 'Power'),
    (3141, 'Endurance', 'Stamina'),
    (3142, 'Acc\xe9l\xe9ration', 'Acceleration'),
    (3143, 'Technique', 'Technique'),
    (3144, 'R\xe9sistance', 'Resistance'),
    (3145, 'Comportement', 'Behaviour'),
    (3146, 'Pr\xe9f\xe9rences', 'Preferences'),
    (3147, 'Valeur', 'Value'),
    (3148, 'P\xe8re', 'Sire'),
    (3149, 'M\xe8re', 'Dam'),
    (3151, 'herbe', 'grass'),
    (3152, 'sable', 'sand'),
    (3153, 'cendr\xe9e', 'cinder'),
    (3156, 'tr\xe8s courte distance', 'very short distance'),
    (3157, 'courte distance', 'short distance'),
    (3158, 'distance moyenne', 'middle distance'),
    (3159, 'longue distance', 'long distance'),
    (3160, 'tr\xe8s longue distance', 'very long distance'),
    (3161, 'lad', 'lad'),
    (3162, 'entra\xeeneur', 'trainer'),
    (3163, 'secr\xe9taire', 'secretary'),
    (3164, 'entretien', 'maintenance'),
    (3165, 'r\xe9gisseur', 'steward'),
    (3166, 'directeur', 'manager'),
    (3168, 'Embaucher', 'Hire'),
    (3169, 'Renvoyer', 'Dismiss'),
    (3170, 'Confier un cheval au lad', 'Give the lad a horse'),
    (3171, 'Nom', 'Name'),
    (3172, 'salaire', 'salary'),
    (3173, 'moral', 'morale'),
    (3174, 'Offre :', 'Offer:'),
    (3175, 'embauch\xe9', 'hired'),
    (3176, 'part en fin de semaine', 'leaves at the week\x27s end'),
    (3177, 'Personne', 'Nobody'),
    (3180, 'Construire', 'Build'),
    (3181, 'entretien', 'upkeep'),
    (3182, 'Emplacement', 'Slot'),
    (3183, 'libre', 'empty'),
    (3184, 'niveau', 'level'),
    (3185, 'en construction :', 'being built:'),
    (3186, 'Proposition :', 'Offer:'),
    (3187, 'command\xe9', 'ordered'),
    (3210, 'Emprunts', 'Loans'),
    (3211, 'Emprunter', 'Take the loan'),
    (3212, 'Rembourser', 'Repay'),
    (3213, 'Aucun emprunt en cours', 'No loan running'),
    (3214, 'Emprunt en cours :', 'Running loan:'),
    (3215, 'semaine restante', 'week left'),
    (3216, 'semaines restantes', 'weeks left'),
    (3217, 'reste \xe0 payer', 'left to pay'),
    (3218, 'remboursement par semaine', 'weekly repayment'),
    (3219, 'int\xe9r\xeats de la semaine', 'interest of the week'),
    (3220, 'an', 'year'),
    (3221, 'ans', 'years'),
    (3230, '\xc9levage', 'Breeding'),
    (3231, '\xc9talon', 'Stallion'),
    (3232, 'Saillie', 'Breed'),
    (3233, 'de l\x27\xe9curie', 'of the stable'),
    (3234, 'ext\xe9rieur', 'outside'),
    (3240, 'Programmes', 'Plans'),
    (3241, 'Activit\xe9', 'Activity'),
    (3242, 'Qui d\xe9cide', 'Who decides'),
    (3243, 'v\xe9t\xe9rinaire', 'vet'),
    (3244, 'mar\xe9chal-ferrant', 'farrier'),
    (3245, 'ost\xe9opathe', 'osteopath'),
    (3246, 'avoine', 'oats'),
    (3247, 'vous', 'you'),
    (3248, 'centre d\x27entra\xeenement', 'training centre'),
    (3249, 'entra\xeeneur principal', 'head trainer'),
    (3250, 'March\xe9', 'Market'),
    (3251, 'Acheter', 'Buy'),
    (3252, 'pour', 'for'),
    (3253, 'Acheter le cheval choisi', 'Buy the chosen horse'),
    (3254, 'Mettre en vente / retirer', 'Put up for sale / take back'),
    (3255, 'places libres aux boxes', 'free box places'),
    (3256, 'Votre cheval', 'Your horse'),
    (3257, 'en vente', 'for sale'),
    (3258, 'en pension', 'boarded'),
    (3260, 'Saison', 'Season'),
    (3261, 'Tr\xe9sorerie', 'Treasury'),
    (3262, 'semaine', 'week'),
    (3263, 'semaines', 'weeks'),
    (3264, 'derni\xe8re place', 'last place'),
    (3265, 'Classement', 'Rankings'),
    (3266, 'Objectifs de l\x27ann\xe9e', 'Objectives of the year'),
    (3267, 'Gagner une course', 'Win a race'),
    (3268, 'Gagner une course de groupe', 'Win a group race'),
    (3269, 'Tr\xe9sorerie de 20 000 000', 'A treasury of 20,000,000'),
    (3270, 'Tr\xe9sorerie de 10 000 000', 'A treasury of 10,000,000'),
    # Building types of the catalogue ("Batiments_DB.Type" + 3280), named by
    # what the week simulation does with each.
    (3282, 'Grange \xe0 fourrage', 'Feed store'),
    (3284, 'Boxes', 'Boxes'),
    (3285, 'Paddock', 'Paddock'),
    (3292, 'Atelier d\'entretien', 'Workshop'),
    (3294, 'Piste d\'entra\xeenement', 'Training track'),
    (3295, 'Man\xe8ge', 'Riding school'),
    (3298, '\xc9curies de pension', 'Boarding stables'),
    # The bets screen and the ten bet types (+ 3340).
    (3361, 'plat', 'flat'),
    (3362, 'obstacles', 'hurdles'),
    (3363, 'trot mont\xe9', 'ridden trot'),
    (3364, 'trot attel\xe9', 'harness trot'),
    (3332, 'groupe', 'group'),
    (3333, 'Type de pari', 'Bet type'),
    (3334, 'Choisir le partant', 'Pick the runner'),
    (3335, 'Mise', 'Stake'),
    (3336, 'Parier', 'Place the bet'),
    (3337, 'paris plac\xe9s :', 'bets placed:'),
    (3338, 'Tous les paris', 'All bet types'),
    (3341, 'Gagnant', 'Win'),
    (3342, 'Plac\xe9 (deux premiers)', 'Place (first two)'),
    (3343, 'Plac\xe9 (trois premiers)', 'Show (first three)'),
    (3344, 'Coupl\xe9 plac\xe9', 'Quinella place'),
    (3345, 'Coupl\xe9 gagnant', 'Quinella'),
    (3346, 'Coupl\xe9 ordre', 'Exacta'),
    (3347, 'Trio', 'Trio'),
    (3348, 'Tierc\xe9 ordre', 'Trifecta'),
    (3349, 'Plac\xe9 renforc\xe9', 'Each way'),
    (3350, 'Sextuple ordre', 'Six in order'),
    # Planning activities (+ 3300).
    (3301, 'd\xe9couverte', 'schooling'),
    (3311, 'repos', 'rest'),
    (3312, 'remise en forme', 'back to form'),
    (3314, 'canter de vitesse', 'speed canter'),
    (3315, 'canter d\x27endurance', 'stamina canter'),
    (3316, 'canter d\x27acc\xe9l\xe9ration', 'acceleration canter'),
    (3317, 'comportement', 'behaviour'),
    (3318, 'technique', 'technique'),
    (3319, 'course', 'race'),
    (3320, 'course', 'race'),
    (3321, 'gestation', 'pregnancy'),
]

# The older screens of the sample game (stable, meeting, race, network
# play), by text number: (French, English).
GAME_SCREEN_STRINGS = [
    (3401, 'gains', 'winnings'),
    (3402, 'gains de courses', 'prizes'),
    (3403, 'paris', 'bets'),
    (3404, 'frais de course', 'race fees'),
    (3405, 'salaires', 'salaries'),
    (3406, 'entretien', 'upkeep'),
    (3407, 'achats', 'purchases'),
    # Why a login is refused (3409 + the reason).
    (3410, 'refus\xe9 : un identifiant a de 1 \xe0 32 caract\xe8res', 'refused: a login is 1 to 32 characters'),
    (3411, 'refus\xe9 : cet identifiant joue d\xe9j\xe0', 'refused: this login is already playing'),
    (3412, 'refus\xe9 : cet identifiant est celui de l\x27h\xf4te', 'refused: this login is the host\x27s'),
    (3413, 'refus\xe9 : la partie est compl\xe8te (8 joueurs)', 'refused: the game is full (8 players)'),
    (3414, 'refus\xe9 : mauvais mot de passe', 'refused: wrong password'),
    (3415, 'refus\xe9', 'refused'),
    (3416, 'Mot de passe de la partie (vide pour une partie ouverte), 1 \xe0 32 caract\xe8res :',
     'Game password (empty for an open game), 1 to 32 characters:'),
    (3417, 'Le port des courses ne peut pas \xeatre ouvert : pas d\x27h\xe9bergement',
     'The race port cannot be opened: not hosting'),
    (3418, 'Le port de la partie ne peut pas \xeatre ouvert : pas d\x27h\xe9bergement',
     'The game port cannot be opened: not hosting'),
    (3419, 'engag\xe9', 'entered'),
    (3420, 'pas de r\xe9ponse', 'no answer'),
    (3421, 'l\x27h\xf4te est parti', 'the host left'),
    (3422, 'la r\xe9union n\x27est pas ouverte', 'the meeting is not open'),
    (3423, 'une course est en cours', 'a race is running'),
    (3424, 'course inconnue', 'no such race'),
    (3425, 'la course a \xe9t\xe9 courue', 'the race is run'),
    (3426, 'pas de cheval de cette race, d\xe9j\xe0 engag\xe9, ou course compl\xe8te',
     'no horse of the race\x27s breed, already entered, or the race is full'),
    (3427, 'refus\xe9 : trop d\x27essais depuis cette adresse, r\xe9essayez dans une minute',
     'refused: too many tries from this address, try again in a minute'),
    (3428, 'refus\xe9 : un joueur a son propre mot de passe (-password)',
     'refused: a player needs a password of his own (-password)'),
    (3430, 'Jockey', 'Jockey'),
    (3431, 'aucun jockey libre', 'no free jockey'),
    (3432, 'partant', 'runner'),
    (3433, 'partants', 'runners'),
    (3438, 'Vers la gauche', 'Move left'),
    (3439, 'Vers la droite', 'Move right'),
]

# The races' names: a prefix by the calendar template's week (formatted
# strings 4000 to 4012) and a name by the week of the year (local strings
# 5000 to 5051), as the new-game database's "NomDeCoursePre" and
# "NomDeCourse" name them.
RACE_PREFIXES = [('Prix', 'Prize'), ('Grand Prix', 'Grand Prize'), ('Coupe', 'Cup'), ('Troph\xe9e', 'Trophy'),
                 ('Crit\xe9rium', 'Criterium'), ('Challenge', 'Challenge'), ('Handicap', 'Handicap'),
                 ('Derby', 'Derby'), ('Souvenir', 'Memorial'), ('Classique', 'Classic'), ('Omnium', 'Omnium'),
                 ('Poule', 'Stakes'), ('Course', 'Race')]
RACE_PLACES = ['Chantilly', 'Deauville', 'Longchamp', 'Vincennes', 'Auteuil', 'Enghien', 'Cabourg', 'Vichy',
               'Pau', 'Cagnes', 'Lyon', 'Marseille', 'Bordeaux', 'Nantes', 'Toulouse', 'Nancy', 'Dieppe', 'Caen',
               'Angers', 'Compi\xe8gne', 'Fontainebleau', 'Saint-Cloud', 'Maisons-Laffitte', 'Craon', 'Laval',
               'Cholet', 'Rouen', 'Amiens', 'Reims', 'Strasbourg', 'Mulhouse', 'Dijon', 'Nevers', 'Moulins',
               'Limoges', 'Agen', 'Tarbes', 'Biarritz', 'Nice', 'Hy\xe8res', 'Avignon', 'N\xeemes', 'Montpellier',
               'Carpentras', 'Grenoble', 'Chamb\xe9ry', 'Annecy', 'Evian', 'Vittel', 'Granville', 'Saint-Malo',
               'Vannes']


def race_name(place):
    """The French and English name of the races of one week."""
    french = ('d\x27' if place[0] in 'AEIOUYH' else 'de ') + place
    return french, 'of ' + place


RACE_NAME_STRINGS = [(5000 + w, *race_name(place)) for w, place in enumerate(RACE_PLACES)]
RACE_PREFIX_STRINGS = [(4000 + w, fr, en) for w, (fr, en) in enumerate(RACE_PREFIXES)]

# Display quality presets, keys 1 to 6 (5: the automatic one).
CONFIG_COLUMNS = ['TexDepth', 'TexFilter', 'FarClip', 'LOD_Shadow', 'LOD_World', 'LOD_Horse',
                  'LOD_Texture_World', 'LOD_Texture_Horse']
CONFIGS = [
    (1, 16, 1, 1000, 1, 1, 1, 2, 1),
    (2, 16, 2, 2000, 1, 1, 2, 2, 2),
    (3, 32, 2, 3000, 1, 3, 2, 3, 2),
    (4, 32, 3, 3000, 2, 3, 3, 3, 3),
    (5, 16, 2, 3000, 1, 3, 2, 3, 2),
    (6, 32, 2, 3000, 1, 3, 3, 3, 3),
]


def build_tables():
    mode_key = {bit: key for key, (bit, _, _, _) in enumerate(MODES, start=1)}
    guid = [('GUID1', I), ('GUID2', I), ('GUID3', I), ('GUID4', I)]
    tables = [
        bdb_recipe.table('Options', 1,
              [('Options_ID', I), ('ConfigVideo', I), ('fkIDVideoMode', I), ('fkIDSoundDevice', I),
               ('fkIDLanguage', I), ('fkIDNetConnection', I), ('bInit_SoundDevice', I),
               ('bInit_GraphicDevice', I)],
              [(1, 5, mode_key[CHOSEN_MODE_BIT], 1, CHOSEN_LANGUAGE, 3, 1, 1)]),
        bdb_recipe.table('VideoDevice', 2,
              [('VideoDevice_ID', I), ('Name', S), ('Info', S), ('Index', I), ('SurfaceFormat', I)] + guid,
              [(1, 'Default display', 'SDL', 0, 32, 0, 0, 0, 0)]),
        bdb_recipe.table('VideoMode', 3,
              [('VideoMode_ID', I), ('fkIDVideoDevice', I), ('Value', I), ('Width', I), ('Height', I),
               ('ColorDepth', I), ('Index', I)],
              [(key, 1, bit, w, h, depth, key - 1)
               for key, (bit, w, h, depth) in enumerate(MODES, start=1)]),
        bdb_recipe.table('SoundDevice', 4,
              [('SoundDevice_ID', I), ('Name', S), ('Index', I)] + guid,
              [(1, 'Default output', 0, 0, 0, 0, 0)]),
        bdb_recipe.table('Language', 5,
              [('Language_ID', I), ('SetupName', S), ('Name', S)],
              [(key, setup, name) for key, (setup, name) in enumerate(LANGUAGES, start=1)]),
        bdb_recipe.table('NetConnection', 6,
              [('IDconnection', I), ('Name', S)],
              [(1, 'Modem 56K'), (2, 'ADSL / Cable'), (3, 'LAN')]),
        bdb_recipe.table('ConfigVideo', 7,
              [('ConfigVideo_ID', I)] + [(c, I) for c in CONFIG_COLUMNS],
              CONFIGS),
        bdb_recipe.table('Local_Strings', 8,
              [('Local_Strings_ID', I)] + [(name, S) for _, name in LANGUAGES],
               LOCAL_STRINGS + MANAGEMENT_STRINGS + GAME_SCREEN_STRINGS + RACE_NAME_STRINGS),
        bdb_recipe.table('Formated_Strings', 9,
              [('Formated_Strings_ID', I)] + [(name, S) for _, name in LANGUAGES],
              FORMATED_STRINGS + RACE_PREFIX_STRINGS),
    ]
    return len(tables), tables


def main(argv):
    return bdb_recipe.write(argv, os.path.join(ROOT, 'data', 'Database', 'Local.bdb'), *build_tables())


if __name__ == '__main__':
    sys.exit(main(sys.argv))
