#!/usr/bin/env python3
"""Builds the sample new-game database data/game/NewGame.bdb.

    make_new_game_db.py [OUTPUT.bdb] [--dump]

A new game starts from a game database that holds only the game's fixed data
and the player's choices; the server's new-game procedure makes the world
from it. This one has the schema of the sample game database (make_game_db.py)
and its fixed tables, with enough rows for a whole career world: the 13
calendar templates at the head of the calendar and five horse sales, the
categories of both breeds and of the jumps races, prize tables of the five
groups, places with their buildings, hippodromes in rows that name cities,
name parts of both lists, stable and jockey names, silks pictures and place
chances. The player has chosen place 1 and owns stable 1; there are no horses,
jockeys or staff yet.

The data keep the layout the server relies on: the building catalogue has a
placeholder in its first row and then each building type in three rows of
levels 1 to 3 (a slot names the first level, an advert adds 0 to 2), and the
external staff have the keys a managed horse names (osteopath 4, vet 8,
farrier 12).
"""
import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_game_db as mg  # noqa: E402
import bdb_recipe  # noqa: E402

bdb = mg.bdb
rows = mg.rows

# ---------------------------------------------------------------- calendar
# Templates: one per week 0 to 12, each repeated every 13 weeks. Type 0 is a
# flat race (gallop) or a race in harness (trot), any other type jumps or
# ridden trot. A race runs on a track whose course is of its surface (the
# template's surface as "Surface_PreProcess" gives it for the breed): gallop
# tracks 1, 3 and 5 are grass, 7 and 9 sand, 2, 4, 6 and 8 cinder; trot
# track 11 is sand, 12 cinder (see course_of).
TEMPLATES = [
    # week, type, surface, distance code, gain rate, variation, gallop track, trot track
    (0, 0, 1, 2, 60, 0.10, 1, 11),
    (1, 0, 2, 1, 40, 0.20, 7, 12),
    (2, 1, 1, 3, 85, 0.15, 3, 11),
    (3, 0, 3, 0, 10, 0.25, 4, 12),
    (4, 0, 1, 2, 55, 0.10, 5, 11),
    (5, 1, 2, 4, 30, 0.30, 9, 12),
    (6, 0, 1, 1, 95, 0.05, 1, 11),
    (7, 0, 2, 2, 50, 0.20, 7, 12),
    (8, 1, 1, 3, 20, 0.10, 3, 11),
    (9, 0, 3, 2, 70, 0.15, 8, 12),
    (10, 0, 1, 0, 45, 0.20, 5, 11),
    (11, 1, 2, 4, 80, 0.10, 9, 12),
    (12, 0, 1, 1, 5, 0.30, 1, 11),
]
SALE_WEEKS = [6, 17, 29, 38, 47]
FIRST_SALE_KEY = len(TEMPLATES) + 1


def race_surface(surface, breed):
    """A template surface as the races of a breed (1 gallop, 2 trot) run on it."""
    kind = dict(mg.DATA['Surface_PreProcess'])[surface]
    return kind['eSurface_Galop' if breed == 1 else 'eSurface_Trot']


def calendar():
    out = []
    for k, (week, typ, surface, dist, rate, var, gtrack, ttrack) in enumerate(TEMPLATES, start=1):
        for breed, track in ((1, gtrack), (2, ttrack)):
            if course_of(track - 1)[1] != race_surface(surface, breed):
                raise SystemExit(f'template {k}: track {track} is not of the surface of its breed {breed} races')
        out.append((k, dict(eEvenementType=2, NomEvt=k, Semaine=week, SemaineReportee=week,
                            eTypeCrs=typ, eSurface=surface, Distance_Crs=dist, Crs_GainRate=rate,
                            Crs_Variation=var, fkIDTrotGallopPoss1=gtrack, fkIDTrotPistePoss1=ttrack,
                            fkIDTypeJournee_Crs=1, Surface_Lourdeur=float(surface))))
    for i, week in enumerate(SALE_WEEKS):
        key = FIRST_SALE_KEY + i
        following = FIRST_SALE_KEY + (i + 1) % len(SALE_WEEKS)
        out.append((key, dict(eEvenementType=1, Semaine=week, SemaineReportee=week, Vente_Num=i + 1,
                              fkIDNextVente=following)))
    return out


# Categories: 1 to 7 gallop, 8 to 14 trot, 101 to 107 jumps (gallop).
def categories():
    out = []
    gallop_ages = [(2, 2), (3, 3), (2, 3), (3, 4), (4, 10), (3, 10), (5, 10)]
    trot_ages = [(3, 3), (4, 4), (3, 4), (5, 6), (4, 11), (6, 11), (5, 11)]
    for i, (lo, hi) in enumerate(gallop_ages):
        base = 1000 + 100 * i
        out.append((1 + i, dict(Race=1, AgeMini=lo, AgeMaxi=hi, fkszIDCategorie=500 + i, Dist_TC=base,
                                Dist_C=base + 400, Dist_M=base + 800, Dist_L=base + 1400,
                                Dist_TL=base + 2000)))
    for i, (lo, hi) in enumerate(trot_ages):
        base = 1600 + 100 * i
        out.append((8 + i, dict(Race=2, AgeMini=lo, AgeMaxi=hi, fkszIDCategorie=510 + i, Dist_TC=base,
                                Dist_C=base + 500, Dist_M=base + 1100, Dist_L=base + 1500,
                                Dist_TL=base + 2500)))
    for i in range(7):
        base = 2800 + 200 * i
        out.append((101 + i, dict(Race=1, AgeMini=3 + i % 2, AgeMaxi=10, fkszIDCategorie=520 + i,
                                  Dist_TC=base, Dist_C=base + 400, Dist_M=base + 800,
                                  Dist_L=base + 1400, Dist_TL=base + 2200)))
    return out


# ---------------------------------------------------------------- buildings
# The catalogue: row 0 is a placeholder of no type; then every building type
# in three consecutive rows, its levels 1 to 3, so that a slot's base row
# (the first level) plus a level offset of 0 to 2 stays within the type.
# type, price of level 1, upkeep of level 1, renown, training and upkeep
# bonuses of level 1.
BUILDING_TYPES = [
    (4, 20000, 100, 0.5, 0.0, 0.0),    # boxes, two horse places each
    (2, 35000, 300, 0.0, 1.0, 0.0),    # training track
    (12, 30000, 200, 0.0, 0.0, 1.0),   # infirmary: shorter injuries
    (18, 50000, 250, 1.0, 0.0, 0.0),   # boarding stables
    (14, 45000, 150, 0.0, 0.0, 0.0),   # never proposed for building
    (5, 40000, 220, 0.0, 1.0, 0.0),    # gallop strip
    (15, 25000, 120, 0.5, 0.5, 0.0),   # outdoor paddock (rain and frost)
]


def building_catalogue():
    out = [(1, dict(Type=0, Niveau=0))]
    for t, (typ, price, upkeep, renown, train, care) in enumerate(BUILDING_TYPES):
        for level in range(1, 4):
            out.append((2 + 3 * t + level - 1, dict(
                Type=typ, Niveau=level, PrixAchat=price * level, EntretienParSem=upkeep + 50 * (level - 1),
                BonusRenom=renown * level, BonusTrain=train * level, BonusEntretien=care * level,
                fkIDformated_Desc=700 + 3 * t + level)))
    return out


def base_of(typ):
    # The catalogue key of the first level of a building type.
    return 2 + 3 * [b[0] for b in BUILDING_TYPES].index(typ)


def building_slots():
    # Slots 1 to 4 take boxes (a place builds one per two boxes); the paddock
    # needs the training track built first.
    slots = [(k, dict(fkIDBatimentBase=base_of(4), fkszIDstring=800)) for k in range(1, 5)]
    for k, typ in [(5, 2), (6, 12), (7, 18), (8, 14), (9, 5), (10, 15)]:
        slots.append((k, dict(fkIDBatimentBase=base_of(typ), fkszIDstring=800 + k,
                              fkIDPreRequis=5 if typ == 15 else 0, bSensiblePluie=1 if typ == 15 else 0)))
    return slots


# External staff, by the keys every managed horse names: osteopaths 1 to 4
# (type 2), vets 5 to 8 (type 3), farriers 9 to 12 (type 1); a new horse
# takes osteopath 4, vet 8 and farrier 12.
def external_staff():
    out = []
    for first, typ, fee in [(1, 2, 250), (5, 3, 500), (9, 1, 300)]:
        for i in range(4):
            out.append((first + i, dict(Type=typ, Tarif=fee + 50 * i, Soin_Blessures=1 + i,
                                        Soin_Maladies=1 + (i + typ) % 4)))
    return out


# ---------------------------------------------------------------- names

FIRST_NAMES = ['Jean', 'Claire', 'Paul', 'Anne', 'Luc', 'Marie', 'Hugo', 'Emma', 'Louis', 'Julie',
               'Marc', 'Sophie', 'Pierre', 'Alice', 'Denis', 'Lea', 'Yves', 'Camille', 'Andre',
               'Chloe', 'Michel', 'Ines', 'Henri', 'Sarah', 'Jules', 'Manon', 'Victor', 'Lucie',
               'Simon', 'Agathe', 'Noel', 'Odile', 'Remi']
SURNAMES = ['Morel', 'Dumas', 'Garnier', 'Leroy', 'Berthier', 'Caron', 'Marchand', 'Perrin', 'Fabre',
            'Girard', 'Petit', 'Roux', 'Blanc', 'Noel', 'Lambert', 'Fontaine', 'Rousseau', 'Vincent',
            'Muller', 'Lefevre', 'Faure', 'Andre', 'Mercier', 'Blanchard', 'Guerin', 'Boyer',
            'Chevalier', 'Francois', 'Legrand', 'Gauthier', 'Robin', 'Clement', 'Morin']
STABLE_NAMES = [
    'Ecurie des Sources', 'Haras du Moulin', 'Ecurie du Val', 'Haras des Pres', 'Ecurie Saint-Marc',
    'Haras de la Lande', 'Ecurie des Chenes', 'Haras du Bocage', 'Ecurie de la Riviere',
    'Haras des Collines', 'Ecurie du Chateau', 'Haras de l\'Etang', 'Ecurie des Vignes',
    'Haras du Plateau', 'Ecurie de la Foret', 'Haras des Marais', 'Ecurie du Phare',
    'Haras de la Cote', 'Ecurie des Tilleuls', 'Haras du Pont', 'Ecurie de la Butte',
    'Haras des Sablons', 'Ecurie du Manoir', 'Haras de la Source', 'Ecurie des Peupliers',
    'Haras du Vallon', 'Ecurie de la Prairie', 'Haras des Roches', 'Ecurie du Cedre',
    'Haras de la Plaine', 'Ecurie des Etoiles', 'Haras du Soleil', 'Ecurie de la Lune',
    'Haras des Bruyeres', 'Ecurie du Verger', 'Haras de la Motte', 'Ecurie des Landes',
    'Haras du Clos', 'Ecurie de la Fontaine', 'Haras des Saules']
JOCKEY_NAMES = ['Leo Fabre', 'Emma Girard', 'Tom Lacroix', 'Nina Bertin', 'Axel Renaud', 'Zoe Marty',
                'Enzo Picard', 'Jade Collet', 'Theo Masson', 'Lola Hubert', 'Adam Renard',
                'Rose Dupuis', 'Noah Brun', 'Mia Leclerc', 'Ethan Gay', 'Lina Royer', 'Sacha Cordier',
                'Eva Poirier', 'Gabin Lucas', 'Iris Meunier']
# Name parts: sex 0 male, 1 female, 2 either; list 0 or 1; component 1 first
# part, 2 second part. Each list and sex gives some seven hundred names, so
# that the world's horses seldom draw a name twice.
FR_MALE = ['Prince', 'Baron', 'Roi', 'Vent', 'Comte', 'Duc', 'Chevalier', 'Sultan', 'Tonnerre',
           'Marquis', 'Seigneur', 'Corsaire', 'Lion', 'Faucon', 'Loup', 'Hussard', 'Cadet', 'Soleil',
           'Mistral', 'Orage']
FR_FEMALE = ['Reine', 'Perle', 'Belle', 'Douce', 'Princesse', 'Comtesse', 'Duchesse', 'Fleur', 'Lune',
             'Dame', 'Marquise', 'Gazelle', 'Brise', 'Lumiere', 'Colombe', 'Sirene', 'Aurore', 'Rosee',
             'Plume', 'Etincelle']
FR_EITHER = ['Eclair', 'Etoile', 'Flamme', 'Ombre', 'Neige']
FR_SECOND = ['du Vent', 'des Bois', 'de Mai', 'du Lac', 'du Nord', 'du Sud', 'des Iles', 'du Val',
             'des Pres', 'de Lune', "d'Or", "d'Argent", 'des Sables', 'du Moulin', 'de la Mer', 'du Soir',
             'de Feu', 'des Landes', 'du Roc', 'de Juin', "de l'Aube", 'des Monts', 'du Ciel', 'de Neige',
             'des Champs', 'Sauvage']
FR_SECOND_SEXED = [('Noir', 0), ('Noire', 1), ('Blanc', 0), ('Blanche', 1), ('Royal', 0), ('Royale', 1)]
EN_MALE = ['King', 'Duke', 'Storm', 'Lord', 'Captain', 'Knight', 'Admiral', 'Sultan', 'Hunter', 'Ranger',
           'Thunder', 'Falcon', 'Wolf', 'Major', 'General', 'Pilot', 'Rebel', 'Bandit', 'Squire', 'Baron']
EN_FEMALE = ['Lady', 'Queen', 'Rose', 'Princess', 'Duchess', 'Countess', 'Bella', 'Grace', 'Lily', 'Daisy',
             'Ruby', 'Pearl', 'Ivy', 'Melody', 'Misty', 'Angel', 'Dolly', 'Holly', 'Polly', 'Stella']
EN_EITHER = ['Star', 'Dream', 'Spirit', 'Shadow', 'Magic']
EN_SECOND = ['of Gold', 'Runner', 'Bay', 'Flyer', 'of Silver', 'Dancer', 'Rider', 'of the Sea', 'Glory',
             'Express', 'Legend', 'of Fire', 'Arrow', 'Breeze', 'of the Hills', 'of the Valley', 'Moon',
             'Sky', 'Wind', 'Heart', 'Song', 'Light', 'of Dawn', 'Comet', 'Jewel']
HORSE_PARTS = (
    [(n, 0, 0, 1) for n in FR_MALE] + [(n, 1, 0, 1) for n in FR_FEMALE] + [(n, 2, 0, 1) for n in FR_EITHER] +
    [(n, 0, 1, 1) for n in EN_MALE] + [(n, 1, 1, 1) for n in EN_FEMALE] + [(n, 2, 1, 1) for n in EN_EITHER] +
    [(n, 2, 0, 2) for n in FR_SECOND] + [(n, sex, 0, 2) for n, sex in FR_SECOND_SEXED] +
    [(n, 2, 1, 2) for n in EN_SECOND])
READY_NAMES = [('Orage', 1, 1, 2), ('Tornade', 2, 1, 2), ('Mistral', 1, 1, 3), ('Brume', 2, 2, 3),
               ('Tonnerre', 1, 2, 4), ('Aurore', 2, 1, 5)]


# The sample worlds and courses (world, surface, spline, minimap box) by
# rail side and surface (1 grass, 2 sand, 3 cinder).
SAMPLE_COURSES = {
    'turf': ('hippo1', 1, 'piste_gazon.msh', dict(MinX=-350.0, MinZ=-140.0, MaxX=350.0, MaxZ=140.0,
                                                  RatioLargeurPisteMinimap_Original=0.05)),
    'sand': ('hippo1', 2, 'piste_sable.msh', dict(MinX=-245.0, MinZ=-95.0, MaxX=245.0, MaxZ=95.0,
                                                  RatioLargeurPisteMinimap_Original=0.05)),
    'cinder': ('hippo2', 3, 'piste_cendree.msh', dict(MinX=-370.0, MinZ=-145.0, MaxX=370.0, MaxZ=145.0,
                                                      RatioLargeurPisteMinimap_Original=0.04)),
}


def course_of(i):
    """Racecourse row i's world, surface, course file and minimap box: the
    rows of the second rail side (odd) run on cinder, the others on grass
    (gallop rows 0 to 4) or sand (gallop rows 6 and 8, trot row 10)."""
    if i % 2 == 1:
        return SAMPLE_COURSES['cinder']
    return SAMPLE_COURSES['sand' if i >= 6 else 'turf']


def new_game_data():
    data = dict(mg.DATA)
    # Nothing of a world yet: no horses, jockeys, staff, plannings, entries.
    for table in ('Chevaux', 'Jockeys', 'Personnel_Int', 'Planning', 'CurrentRace_Inscriptions',
                  'AcheteursEnchere'):
        data[table] = rows()
    data.update({
        'GameInfo': rows(
            (1, dict(GameType=0, CurrentWeek=0, CurrentYear=2003, OffsetPlanning=0, CurrentMonth=0,
                     CurrentWeekInMonth=0, fkIDCurrentRace_Desc=1, eManagementType=1, Difficulty=1,
                     bNewGameProc=0)),
        ),
        'Joueurs': rows(
            (1, dict(fkIDEcurie=1, fkIDLieu=1, Tresorerie=400000, Renom=0.0, Login='Joueur',
                     BudgetCourant=400000, BudgetPrevisionnel=400000, AF_ConseilHA='')),
        ),
        'Ecurie': rows(
            (1, dict(Nom='Ecurie du Joueur', NomProprietaire='Joueur', fkIDPlayer=1, bNationale=1)),
        ),
        'Planning_Proprio': rows((1, dict(BudgetJeton=10))),
        'Planning_Annee': rows(*calendar()),
        'Categorie': rows(*categories()),
        'CurrentRace_Desc': rows(*[(k, dict(fkIDCourse=0)) for k in range(1, 13)]),
        # Cups 1 and 2 name races of keys from 10000 on (a cup game's calendar).
        'Coupe': rows((1, dict(NumeroDeCoupe=1, fkIDCourse=10001)),
                      (2, dict(NumeroDeCoupe=1, fkIDCourse=10002)),
                      (3, dict(NumeroDeCoupe=2, fkIDCourse=10003))),
        'Ecurie_TuneDeDepart': rows((1, dict(Tune_Paris=20000)), (2, dict(Tune_Paris=10000)),
                                    (3, dict(Tune_Paris=5000))),
        'Pays': rows(
            (1, dict(NbCoursesTrot=60, NbCoursesGalop=40, Inactivite=0, GainsTrot=100,
                     GainsGalop=110, Gains=100, Concurrence=40, CoutImplanta=100, RisquesGel=10,
                     Precipitations=3, **mg.CITIES)),
            (2, dict(NbCoursesTrot=0, NbCoursesGalop=80, Inactivite=1, GainsTrot=0, GainsGalop=120,
                     Gains=90, Concurrence=60, CoutImplanta=130, RisquesGel=25, Precipitations=5,
                     **{k: v + 100 for k, v in mg.CITIES.items()})),
        ),
        # Place 1 comes with four box slots (eight boxes), a training track and
        # an infirmary of level 2; it has a stable service nearby.
        'Lieux': rows(
            (1, dict(fkIDPays=1, EnvNat=2, QualiteTerrain=2, Prix=50000, NbBox_fois2=8, fkIDBat1=1,
                     LevelBat1=0, fkIDBat2=5, LevelBat2=0, fkIDBat3=6, LevelBat3=1,
                     fkszID_ET_Ecurie=1)),
            (2, dict(fkIDPays=2, EnvNat=1, QualiteTerrain=3, Prix=80000, NbBox_fois2=4, fkIDBat1=1,
                     fkszID_ET_Veterinaire=1)),
            (3, dict(fkIDPays=1, EnvNat=1, QualiteTerrain=1, Prix=30000)),
        ),
        'Batiments_DB': rows(*building_catalogue()),
        'Batiments': rows(*building_slots()),
        'Personnel_Ext': rows(*external_staff()),
        # Rows 0 to 8 gallop, row 9 abroad, rows 10 and 11 trot: a country with
        # trot races gives the gallop ones its cities 11 to 19, the trot ones 1
        # and 2.
        # Each racecourse shows one of the sample worlds and runs on the
        # sample course whose rail lies on its side (make_course_splines.py:
        # turf and sand have the rail on curve 0, "fkIDCorde" 1).
        'Hippodromes': rows(*[
            (i + 1, dict(eHippo_Race=(1 if i >= 10 else 3 if i == 9 else 2), fkIDCorde=1 + i % 2,
                         fkIDPiste1=i + 1, MshName=course_of(i)[0], Record=70.0 + i))
            for i in range(12)]),
        'Pistes': rows(*[
            (i + 1, dict(fkIDHippodrome=i + 1, eSurface=course_of(i)[1], MshName=course_of(i)[2],
                         Distance_Camera=30.0 + i, **course_of(i)[3]))
            for i in range(12)]),
        'Gain_Course': rows(
            (1, dict(GainMin=4000, GainMax=15000)), (2, dict(GainMin=10000, GainMax=40000)),
            (3, dict(GainMin=30000, GainMax=100000)), (4, dict(GainMin=80000, GainMax=300000)),
            (5, dict(GainMin=250000, GainMax=1000000)),
        ),
        'GainsMaxGrp': rows(*[(k + 1, dict(GainsMax=g)) for k, g in
                              enumerate([30000, 120000, 400000, 1500000, 5000000])]),
        'Prix_Cheval': rows(*[(k, dict(Gallop_15=1500 * k * k, Gallop_5min=2000 * k * k,
                                       Trot_14=1200 * k * k, Trot_5min=1600 * k * k))
                              for k in range(1, 11)]),
        # Chance of a place by the horse's level minus the race's.
        'ChancesDePlace': rows(*[(k + 1, dict(Difference=d, Rate=r)) for k, (d, r) in enumerate(
            [(-2.0, 0.95), (-1.0, 0.8), (-0.5, 0.65), (0.0, 0.5), (0.5, 0.35), (1.0, 0.2),
             (2.0, 0.08), (99.0, 0.02)])]),
        'NiveauCourse': rows(*[(k, dict(fkszIDNiveau=600 + k)) for k in range(1, 6)]),
        'NomDeCourse': rows(*[(w + 1, dict(fkIDString=5000 + w)) for w in range(52)]),
        'NomDeCoursePre': rows(*[(w + 1, dict(fkIDFormString=4000 + w)) for w in range(13)]),
        'Gen_NomHumain': rows(*[(k, dict(Prenom=FIRST_NAMES[k % len(FIRST_NAMES)],
                                         Nom=SURNAMES[(7 * k) % len(SURNAMES)]))
                                for k in range(1, 100)]),
        'Gen_NomEcurie': rows(*[(k + 1, dict(Nom=n)) for k, n in enumerate(STABLE_NAMES)]),
        'Jockey_Names': rows(*[(k + 1, dict(Name=n)) for k, n in enumerate(JOCKEY_NAMES)]),
        'Gen_NomChevaux': rows(*[(k + 1, dict(Nom=n, Sexe=s, Langue=l, Composant=c))
                                 for k, (n, s, l, c) in enumerate(HORSE_PARTS)]),
        'Chevaux_Names': rows(*[(k + 1, dict(bUsed=0, Name=n, Sexe=s, Race=r, Age=a))
                                for k, (n, s, r, a) in enumerate(READY_NAMES)]),
    })
    return data


def main(argv):
    schema = mg.read_schema()
    mg.add_race_world_columns(schema)
    data = mg.add_race_view(schema, new_game_data(), sample=False)
    return bdb_recipe.write(argv, os.path.join(mg.ROOT, 'data', 'game', 'NewGame.bdb'), *mg.build_tables(schema, data),
                            count_columns=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
