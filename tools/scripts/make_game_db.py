#!/usr/bin/env python3
"""Builds the small sample game database data/game/Game.bdb.

    make_game_db.py [OUTPUT.bdb] [--compress] [--dump]

The schema is the one the game server binds (and "Joueurs.PasswordHash", the
sample scripts' network logins): every table and column named by
game/GameColumnList.h (the server's column accessors, with their value
kinds), the twenty "Pays.fkszVille_%i" columns and the columns the working
subsets' filters name and the bet settlement binds late (kFilterOnlyColumns and
kLateBoundColumns in game/GameColumns.cpp) and those the new-game procedure
binds itself (kNewGameColumns in game/NewGame.cpp), so the
server's list stays the one source of the schema. Column 0 of every table is
its int key. The rows below are a handful of plausible stables, horses,
jockeys, staff and race meetings; every cell they leave out is 0, 0.0, the
empty text or the empty list.

The file is written by the independent ".bdb" writer of the database tests
(tests/database/bdb_reference.py), plain unless --compress is given, so the
same sources give the same bytes. --dump prints its text dump.
"""
import codecs
import math
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(ROOT, 'tests', 'database'))
import bdb_reference as bdb  # noqa: E402
import bdb_recipe  # noqa: E402

KINDS = {'Int': bdb.INT_T, 'Float': bdb.FLOAT_T, 'String': bdb.STRING_T,
         'IntList': bdb.ILIST_T, 'FloatList': bdb.FLIST_T}

# Key column names where the server binds the key by name; others are
# "<table>_ID".
KEY_NAMES = {
    'Chevaux': 'Cheval_ID', 'Joueurs': 'Joueur_ID', 'Planning_Annee': 'Planning_ID',
}


def c_string(text):
    """The bytes of a C string literal's contents, as latin-1 text."""
    return codecs.decode(text, 'unicode_escape')


def read_schema():
    """{table: {column: type}} in first-seen order."""
    schema = {}

    def add(table, column, ctype):
        columns = schema.setdefault(table, {})
        if column in columns and columns[column] != ctype:
            raise SystemExit('column %s.%s has two types' % (table, column))
        columns[column] = ctype

    def add_path(path, ctype):
        names = path.split('.')
        # Table, column, then through int foreign keys table and column pairs.
        for i in range(0, len(names) - 2, 2):
            add(names[i], names[i + 1], bdb.INT_T)
        add(names[-2], names[-1], ctype)

    with open(os.path.join(ROOT, 'game', 'GameColumnList.h'), encoding='ascii') as f:
        for m in re.finditer(r'^ZD_GAME_COLUMN\(\w+, \w+, (\w+), "([^"]*)"\)', f.read(), re.M):
            add_path(c_string(m.group(2)), KINDS[m.group(1)])
    for i in range(1, 21):
        add_path('Pays.fkszVille_%d' % i, bdb.INT_T)
    with open(os.path.join(ROOT, 'game', 'GameColumns.cpp'), encoding='ascii') as f:
        text = f.read()
    block = text[text.index('kFilterOnlyColumns[]'):]
    block = block[:block.index('nullptr')]
    for path in re.findall(r'"([^"]*)"', block):
        add_path(c_string(path), bdb.INT_T)
    block = text[text.index('kLateBoundColumns[]'):]
    block = block[:block.index('nullptr')]
    for path in re.findall(r'"([^"]*)"', block):
        add_path(c_string(path), bdb.FLOAT_T)
    # The int columns the new-game procedure reads and writes itself.
    with open(os.path.join(ROOT, 'game', 'NewGame.cpp'), encoding='ascii') as f:
        text = f.read()
    block = text[text.index('kNewGameColumns[]'):]
    block = block[:block.index('nullptr')]
    for path in re.findall(r'"([^"]*)"', block):
        add_path(c_string(path), bdb.INT_T)
    # The sample game's own column beside the server's: the salted hash of
    # the password each network login was first seen with (never the text).
    add('Joueurs', 'PasswordHash', bdb.STRING_T)
    return schema


# ---------------------------------------------------------------- rows
# Each table's rows: the key first, then the cells by column name.

def rows(*items):
    return list(items)


CITIES = {'fkszVille_%d' % i: 100 + i for i in range(1, 21)}

# The loans a player can take: (amount, years). A loan's "Duree" is in years,
# repaid weekly over 52 weeks a year.
LOAN_TERMS = [(50000, 2), (20000, 1), (100000, 3), (200000, 5)]
LOAN_YEARLY_RATE = 0.05


def loan(amount, years):
    """An "Emprunt" row: the weekly repayment pays back the amount and 5% of
    it for each year, rounded up to the whole unit."""
    total = round(amount * (1 + LOAN_YEARLY_RATE * years))
    return dict(Valeur=amount, Duree=years, Remb_Hebdo=math.ceil(total / (52 * years)))

DATA = {
    'GameInfo': rows(
        (1, dict(GameType=1, CurrentWeek=1, CurrentYear=2003, OffsetPlanning=0, CurrentMonth=0,
                 CurrentWeekInMonth=1, fkIDCurrentRace_Desc=1, eManagementType=1, Difficulty=1,
                 bNewGameProc=1)),
    ),
    'Joueurs': rows(
        (1, dict(fkIDEcurie=1, fkIDLieu=1, Tresorerie=250000, Renom=12.5, Login='Joueur',
                 BudgetCourant=250000, BudgetPrevisionnel=240000, AF_ConseilHA='')),
        (2, dict(fkIDEcurie=2, fkIDLieu=2, Tresorerie=180000, Renom=8.0, Login='Invite')),
    ),
    'Ecurie': rows(
        (1, dict(Nom='Ecurie du Lac', NomProprietaire='Jean Morel', Renom=40,
                 fScoreTemp=0.0, GainsAnnee=52000, fkIDPlayer=1, GainsTotaux=310000, NbChevaux=4,
                 bNationale=1)),
        (2, dict(Nom='Haras des Pins', NomProprietaire='Claire Dumas', Renom=55,
                 GainsAnnee=81000, fkIDPlayer=2, GainsTotaux=402000, NbChevaux=3, bNationale=1)),
        (3, dict(Nom='Ecurie Belle Rive', NomProprietaire='Paul Garnier', Renom=30,
                 GainsAnnee=12000, GainsTotaux=98000, NbChevaux=2)),
        (4, dict(Nom='Les Trois Fers', NomProprietaire='Anne Leroy', Renom=65,
                 GainsAnnee=140000, GainsTotaux=900000, NbChevaux=2, bNationale=1)),
    ),
    # Sex 1 male, 2 female; breed 1 gallop, 2 trot; sale type 4 not for sale.
    'Chevaux': rows(
        (1, dict(fkIDEcurie=1, Nom='Eclair du Lac', fkIDSexe=1, Age=4, fkIDRace=1,
                 fkIDNiveauCourse=2, Gains=42000, GainsAnnee=12000, Masse=480.0, Endurance=62.0,
                 Acceleration=55.5, Technique=48.0, PuissanceCarac=58.0, Forme=0.8,
                 Comportement=0.6, fkIDVente_Type=4, DernCrs_Sem=50, fkIDPere=9, fkIDMere=10,
                 RecordKm=72500, Alim_Found_ilist=[1, 0, 1, 0, 1, 0, 0, 1],
                 EnduranceActuelle=60.0, SensibLourdeur=40.0, PrefPlace=1, Pref_eDistance=2,
                 Pref_eSurface=1)),
        (2, dict(fkIDEcurie=1, Nom='Belle de Mai', fkIDSexe=2, Age=3, fkIDRace=1,
                 fkIDNiveauCourse=1, Gains=8000, Masse=455.0, Endurance=50.0, Forme=0.7,
                 fkIDVente_Type=4, DernCrs_Sem=48, fScoreTemp=1.5, PuissanceCarac=52.0,
                 Acceleration=50.0, Technique=40.0, EnduranceActuelle=48.0, SensibLourdeur=55.0,
                 Comportement=0.5, PrefPlace=2)),
        (3, dict(fkIDEcurie=2, Nom='Vent du Nord', fkIDSexe=1, Age=6, fkIDRace=2,
                 fkIDNiveauCourse=3, Gains=120000, Masse=500.0, Endurance=70.0, Forme=0.9,
                 fkIDVente_Type=1, Vente_Prix=60000, DernCrs_Sem=51, PuissanceCarac=62.0,
                 Acceleration=58.0, Technique=60.0, EnduranceActuelle=68.0, SensibLourdeur=45.0,
                 Comportement=0.7, PrefPlace=0)),
        (4, dict(fkIDEcurie=2, Nom='Perle Noire', fkIDSexe=2, Age=5, fkIDRace=2,
                 fkIDNiveauCourse=2, Gains=65000, Forme=0.75, fkIDVente_Type=4, bEnPension=1,
                 PrixPension=400, Masse=470.0, PuissanceCarac=55.0, Endurance=60.0,
                 EnduranceActuelle=58.0, Acceleration=52.0, Technique=55.0, Comportement=0.5,
                 PrefPlace=3)),
        (5, dict(fkIDEcurie=3, Nom='Roi Soleil', fkIDSexe=1, Age=8, fkIDRace=1,
                 fkIDNiveauCourse=3, Gains=230000, fkIDVente_Type=4, bTopEtalon=1, Masse=510.0,
                 PuissanceCarac=66.0, Endurance=72.0, EnduranceActuelle=65.0, Acceleration=60.0,
                 Technique=58.0, Forme=0.85, Comportement=0.65, PrefPlace=0)),
        (6, dict(fkIDEcurie=0, Nom='Sans Maitre', fkIDSexe=2, Age=2, fkIDRace=1,
                 fkIDNiveauCourse=1, fkIDVente_Type=2, fkIDPere=5, fkIDMere=2)),
        (7, dict(fkIDEcurie=4, Nom='Fantome', fkIDSexe=1, Age=12, fkIDRace=2,
                 fkIDNiveauCourse=1, Gains=15000, fkIDVente_Type=4, bFantome=1)),
        (8, dict(fkIDEcurie=4, Nom='Douce Brise', fkIDSexe=2, Age=4, fkIDRace=2,
                 fkIDNiveauCourse=2, Gains=30500, fkIDVente_Type=4, DernCrs_Sem=45, fkIDPere=5,
                 Masse=465.0, PuissanceCarac=50.0, Endurance=55.0, EnduranceActuelle=54.0,
                 Acceleration=48.0, Technique=50.0, Forme=0.6, Comportement=0.4, PrefPlace=2)),
        (9, dict(fkIDEcurie=3, Nom='Grand Duc', fkIDSexe=1, Age=15, fkIDRace=1,
                 fkIDNiveauCourse=3, Gains=410000, fkIDVente_Type=4, bTopEtalon=1, Masse=520.0,
                 PuissanceCarac=60.0, Endurance=58.0, EnduranceActuelle=40.0, Acceleration=45.0,
                 Technique=62.0, Forme=0.5, Comportement=0.8, PrefPlace=3)),
        (10, dict(fkIDEcurie=1, Nom='Aube Claire', fkIDSexe=2, Age=11, fkIDRace=1,
                  fkIDNiveauCourse=2, Gains=90000, fkIDVente_Type=4, bGrosse=1)),
    ),
    'Jockeys': rows(
        (1, dict(Nom='Luc Berthier', Renom=70.0, **{'Lucidit\xe9': 8},
                 Comportement=0.7, Gains=210000, GainsAnnee=35000, Experience=12.0, Salaire=900)),
        (2, dict(Nom='Marie Caron', Renom=55.0, **{'Lucidit\xe9': 7},
                 Comportement=0.6, Gains=95000, GainsAnnee=21000, Experience=6.0, Salaire=700,
                 bLibre=1)),
        (3, dict(Nom='Hugo Marchand', Renom=35.0, **{'Lucidit\xe9': 5},
                 Comportement=0.4, Experience=2.0, Salaire=400, bLibre=1)),
        (4, dict(Nom='Remplacant', Renom=10.0, Salaire=0, bLibre=1, bBidon=1)),
        (5, dict(Nom='Yves Perrin', Renom=62.0, **{'Lucidit\xe9': 6},
                 Comportement=0.5, Gains=150000, Salaire=800, bLocked=1)),
    ),
    # Morale and base morale on the game's scale of 1 to 99.
    'Personnel_Int': rows(
        (1, dict(fkIDJoueur=1, Type=1, Nom='Marc Petit', Organisation=0.6,
                 Moral=80, MoralDeBase=70, Salaire=1500, TrainingInit_flist=[0.5, 0.3, 0.2])),
        (2, dict(fkIDJoueur=1, Type=2, Nom='Julie Roux', Organisation=0.5,
                 Moral=60, MoralDeBase=60, Salaire=1200)),
        (3, dict(fkIDJoueur=2, Type=1, Nom='Denis Blanc', Moral=70, MoralDeBase=70,
                 Salaire=1400)),
        (4, dict(fkIDJoueur=1, Type=3, Nom='Sophie Noel', Moral=90, MoralDeBase=90,
                 Salaire=1100)),
    ),
    # Activity 13 canter, 11 rest, 10 racing week.
    'Planning': rows(
        (1, dict(fkIDCheval=1, Activite=13, Duree_Activite=2, fkIDLad=2)),
        (2, dict(fkIDCheval=1, Activite=10, Duree_Activite=1)),
        (3, dict(fkIDCheval=2, Activite=11, Duree_Activite=1)),
        (4, dict(fkIDCheval=3, Activite=14, Duree_Activite=3)),
        (5, dict(fkIDCheval=4, Activite=11, Duree_Activite=2)),
        (6, dict(fkIDCheval=1, Activite=11, Duree_Activite=1)),
    ),
    # Categories 1 to 7 gallop (breed 1), 8 to 14 trot (breed 2); two of each.
    'Categorie': rows(
        (1, dict(Dist_TC=1000, Dist_C=1400, Dist_M=1800, Dist_L=2400, Dist_TL=3000, Race=1,
                 AgeMini=2, AgeMaxi=3)),
        (2, dict(Dist_TC=1200, Dist_C=1600, Dist_M=2000, Dist_L=2500, Dist_TL=3200, Race=1,
                 AgeMini=3, AgeMaxi=10)),
        (8, dict(Dist_TC=1600, Dist_C=2100, Dist_M=2700, Dist_L=3000, Dist_TL=4000, Race=2,
                 AgeMini=2, AgeMaxi=4)),
        (9, dict(Dist_TC=1700, Dist_C=2150, Dist_M=2850, Dist_L=3100, Dist_TL=4150, Race=2,
                 AgeMini=4, AgeMaxi=10)),
    ),
    # Event type 2: a race, 1: a horse sale. Meetings 1 and 2 in week 3, meeting 3 in week 5.
    'Planning_Annee': rows(
        (1, dict(eEvenementType=2, NomEvt=1, Crs_Gain=20000, Crs_GainMin=10000,
                 Crs_GainMax=40000, Crs_Variation=0.1, Distance_Crs=2, Distance_Reelle=1800,
                 fkIDCategorie=1, Semaine=3, IndexReunion=1, eSurface=1, eTypeCrs=1, eGroupe=1,
                 fkIDPiste=1, Surface_Lourdeur=40.0)),
        (2, dict(eEvenementType=2, Crs_Gain=30000, Distance_Reelle=2000,
                 fkIDCategorie=2, Semaine=3, IndexReunion=1, eGroupe=1, fkIDPiste=1,
                 eTypeCrs=2, Distance_Crs=2, Surface_Lourdeur=45.0)),
        (3, dict(eEvenementType=2, Crs_Gain=25000, Distance_Reelle=2700,
                 fkIDCategorie=8, Semaine=3, IndexReunion=2, eGroupe=2, fkIDPiste=2,
                 eTypeCrs=3, Distance_Crs=2, Surface_Lourdeur=30.0)),
        (4, dict(eEvenementType=2, Crs_Gain=45000, Distance_Reelle=2850,
                 fkIDCategorie=9, Semaine=5, IndexReunion=3, eGroupe=3, fkIDPiste=2,
                 eTypeCrs=4, Distance_Crs=3, Surface_Lourdeur=30.0)),
        (5, dict(eEvenementType=1, Vente_Num=1, Semaine=4)),
        (6, dict(eEvenementType=2, Crs_Gain=90000, Distance_Reelle=2400,
                 fkIDCategorie=2, Semaine=5, IndexReunion=3, eGroupe=3, fkIDPiste=3,
                 eTypeCrs=1, Distance_Crs=3, Surface_Lourdeur=50.0)),
    ),
    'CurrentRace_Desc': rows(
        (1, dict(fkIDCourse=1, NbInsc=4, Meteo=0.2, bInscriptionCourse=1, Vent_X=0.5, Vent_Z=-0.25)),
        (2, dict(fkIDCourse=2, NbInsc=3, Meteo=0.2)),
        (3, dict(fkIDCourse=0)),
    ),
    'CurrentRace_Inscriptions': rows(
        (1, dict(ClassementGrille=3, fkIDCourse=1, fkIDCheval=1,
                 fkIDEcurie=1, fkIDJockey=1, fkIDJoueur=1, Cote_ParisMutuel=3.5,
                 Cote_Temporaire_flist=[4.0, 3.8, 3.5], Classements_Caracs_ilist=[2, 1, 3, 2, 1])),
        (2, dict(ClassementGrille=1, fkIDCourse=1, fkIDCheval=2,
                 fkIDEcurie=1, fkIDJockey=2, fkIDJoueur=0, Cote_ParisMutuel=8.0,
                 Cote_Temporaire_flist=[7.0, 7.5, 8.0], Classements_Caracs_ilist=[4, 4, 2, 3, 4])),
        (3, dict(ClassementGrille=2, fkIDCourse=1, fkIDCheval=5,
                 fkIDEcurie=3, fkIDJockey=5, Cote_ParisMutuel=2.2,
                 Cote_Temporaire_flist=[2.5, 2.4, 2.2], Classements_Caracs_ilist=[1, 2, 1, 1, 2])),
        (4, dict(ClassementGrille=4, fkIDCourse=1, fkIDCheval=9,
                 fkIDEcurie=3, fkIDJockey=3, Cote_ParisMutuel=12.0,
                 Cote_Temporaire_flist=[11.0, 12.0, 12.0], Classements_Caracs_ilist=[3, 3, 4, 4, 3])),
        (5, dict(ClassementGrille=1, fkIDCourse=2, fkIDCheval=3,
                 fkIDEcurie=2, fkIDJockey=1, fkIDJoueur=2)),
        (6, dict(ClassementGrille=2, fkIDCourse=2, fkIDCheval=8,
                 fkIDEcurie=4, fkIDJockey=2)),
        (7, dict(ClassementGrille=3, fkIDCourse=2, fkIDCheval=4,
                 fkIDEcurie=2, fkIDJockey=3)),
    ),
    # Name parts: sex 0 male, 1 female, 2 either; language 0 French, 1 English;
    # component 0 first part, 1 second part.
    'Gen_NomChevaux': rows(
        (1, dict(Nom='Prince', Sexe=0, Langue=0, Composant=0)),
        (2, dict(Nom='Reine', Sexe=1, Langue=0, Composant=0)),
        (3, dict(Nom='Star', Sexe=2, Langue=1, Composant=0)),
        (4, dict(Nom='du Vent', Sexe=2, Langue=0, Composant=1)),
        (5, dict(Nom='Lady', Sexe=1, Langue=1, Composant=0)),
        (6, dict(Nom='King', Sexe=0, Langue=1, Composant=0)),
        (7, dict(Nom='des Bois', Sexe=2, Langue=0, Composant=1)),
    ),
    'Chevaux_Names': rows(
        (1, dict(bUsed=0, Name='Orage', Sexe=1, Race=1, Age=2)),
        (2, dict(bUsed=1, Name='Tornade', Sexe=2, Race=1, Age=2)),
        (3, dict(bUsed=0, Name='Mistral', Sexe=1, Race=1, Age=2)),
        (4, dict(bUsed=0, Name='Brume', Sexe=2, Race=2, Age=3)),
        (5, dict(bUsed=0, Name='Tonnerre', Sexe=1, Race=2, Age=2)),
    ),
    # Place 4 in a filter means any place; result 1 good, 2 bad.
    'CommentaireJockey': rows(
        (1, dict(fkIDformatedCommentaire=101, Place1=1, Place2=1, Place3=1, Resultat_Course=1)),
        (2, dict(fkIDformatedCommentaire=102, Place1=1, Place2=2, Place3=1, Resultat_Course=1)),
        (3, dict(fkIDformatedCommentaire=103, Place1=3, Place2=3, Place3=3, Resultat_Course=2)),
        (4, dict(fkIDformatedCommentaire=104, Place1=2, Place2=3, Place3=3, Resultat_Course=2)),
    ),
    'Pays': rows(
        (1, dict(NbCoursesTrot=60, NbCoursesGalop=40, Inactivite=0, GainsTrot=100, GainsGalop=110,
                 Gains=100, Concurrence=40, CoutImplanta=100, RisquesGel=10, Precipitations=3,
                 **CITIES)),
        (2, dict(NbCoursesTrot=0, NbCoursesGalop=80, Inactivite=1, GainsTrot=0, GainsGalop=120,
                 Gains=90, Concurrence=60, CoutImplanta=130, RisquesGel=25, Precipitations=5,
                 **{k: v + 100 for k, v in CITIES.items()})),
    ),
    'Lieux': rows(
        (1, dict(fkIDPays=1, EnvNat=2, QualiteTerrain=2, Prix=50000)),
        (2, dict(fkIDPays=2, EnvNat=1, QualiteTerrain=3, Prix=80000)),
    ),
    'Hippodromes': rows(
        (1, dict(fkszID_Ville=101, fkIDCorde=1, eHippo_Race=1, fkIDPays=1, MshName='hippo1',
                 fkIDPiste1=1, fkIDPiste2=2, Record=71.5)),
        (2, dict(fkszID_Ville=102, fkIDCorde=2, eHippo_Race=2, fkIDPays=1, MshName='hippo2',
                 fkIDPiste1=3, Record=74.0)),
    ),
    # The courses' spline files are made by tools/scripts/make_course_splines.py; the
    # box around each course (x and z) is for the race's minimap.
    'Pistes': rows(
        (1, dict(fkIDHippodrome=1, eSurface=1, MshName='piste_gazon.msh', Distance_Camera=35.0,
                 MinX=-350.0, MinZ=-140.0, MaxX=350.0, MaxZ=140.0,
                 RatioLargeurPisteMinimap_Original=0.05)),
        (2, dict(fkIDHippodrome=1, eSurface=2, MshName='piste_sable.msh', Distance_Camera=30.0,
                 MinX=-245.0, MinZ=-95.0, MaxX=245.0, MaxZ=95.0,
                 RatioLargeurPisteMinimap_Original=0.05)),
        (3, dict(fkIDHippodrome=2, eSurface=3, MshName='piste_cendree.msh', Distance_Camera=32.0,
                 MinX=-370.0, MinZ=-145.0, MaxX=370.0, MaxZ=145.0,
                 RatioLargeurPisteMinimap_Original=0.04)),
    ),
    # Frost and rain rates by month: row index m is the month m, as in "SemaineParMois".
    'MeteoParMois': rows(*[
        (m, dict(Rate_Gel=g, Rate_Pluie=p)) for m, g, p in [
            (1, 0.2, 0.3), (2, 0.15, 0.3), (3, 0.05, 0.25), (4, 0.0, 0.25), (5, 0.0, 0.2),
            (6, 0.0, 0.15), (7, 0.0, 0.1), (8, 0.0, 0.1), (9, 0.0, 0.2), (10, 0.0, 0.25),
            (11, 0.05, 0.3), (12, 0.15, 0.3)]]),
    # Row index m is the month m (0 January); "Cumul" is the month's first week.
    'SemaineParMois': rows(*[
        (m + 1, dict(Cumul=c)) for m, c in enumerate([0, 4, 8, 13, 17, 21, 26, 30, 35, 39, 43, 48])]),
    'Gain_Course': rows(
        (1, dict(GainMin=5000, GainMax=20000)), (2, dict(GainMin=15000, GainMax=50000)),
        (3, dict(GainMin=40000, GainMax=150000)), (4, dict(GainMin=100000, GainMax=500000)),
    ),
    'Gen_NomHumain': rows(
        (1, dict(Prenom='Jean', Nom='Morel')), (2, dict(Prenom='Claire', Nom='Dumas')),
    ),
    'Gen_NomEcurie': rows((1, dict(Nom='Ecurie des Sources')), (2, dict(Nom='Haras du Moulin'))),
    'Jockey_Names': rows((1, dict(Name='Leo Fabre')), (2, dict(Name='Emma Girard'))),
    'Batiments_DB': rows(
        (1, dict(Type=1, Niveau=1, PrixAchat=20000, EntretienParSem=200, BonusRenom=0.5)),
        (2, dict(Type=2, Niveau=1, PrixAchat=35000, EntretienParSem=300, BonusTrain=1.0)),
    ),
    'Batiments': rows(
        (1, dict(fkIDBatiment=1, fkIDBatimentBase=1)),
    ),
    # The bank's loans: the amount, the years of repayment (52 weekly
    # repayments a year) and the weekly repayment, the amount with 5% of it a
    # year on top (LOAN_TERMS).
    'Emprunt': rows(*((key, loan(amount, years)) for key, (amount, years) in enumerate(LOAN_TERMS, 1))),
    # The objectives, keyed by the number the server checks them by (1 and 2
    # a renown of 90 and 70, 3 and 4 a treasury of 20,000,000 and
    # 10,000,000, 9 and 10 the best time of a breed); 5 to 8 keep the
    # numbering whole. Nothing reached yet, and no horse or jockey to unlock.
    'Objectifs': rows(*((key, dict(fkIDCheval=0, fkIDJockey=0, bReachedNormal=0)) for key in range(1, 11))),
    'Personnel_Ext': rows(
        (1, dict(Type=1, Tarif=300, Soin_Blessures=2, Soin_Maladies=1)),
        (2, dict(Type=2, Tarif=250, Soin_Blessures=1, Soin_Maladies=2)),
    ),
    'Surface_PreProcess': rows(
        (1, dict(eSurface_Galop=1, eSurface_Trot=2)), (2, dict(eSurface_Galop=2, eSurface_Trot=3)),
        (3, dict(eSurface_Galop=3, eSurface_Trot=3)),
    ),
    'AcheteursEnchere': rows((1, dict(Name='Acheteur 1')), (2, dict(Name='Acheteur 2'))),
    # The rankings: row index = place - 1, filled by the weekly rankings.
    'Top10': rows(*[(k, dict()) for k in range(1, 11)]),
}


# ---------------------------------------------------------------- building

# Course columns the race world reads by path rather than through the
# server's accessors: the box around the course and the minimap's scale.
RACE_WORLD_COLUMNS = ['Pistes.MinX', 'Pistes.MinZ', 'Pistes.MaxX', 'Pistes.MaxZ',
                      'Pistes.RatioLargeurPisteMinimap_Original']


def add_race_world_columns(schema):
    for path in RACE_WORLD_COLUMNS:
        table, column = path.split('.')
        schema.setdefault(table, {})[column] = bdb.FLOAT_T


# ---------------------------------------------------------------- race view
# What the race view reads besides the server's accessors: the loading
# texts, the stables' silk colours and patterns, the colour table, the
# pictures of the horses' and riders' texture layers (made by `zdtool
# race-content`), and the race scene's actors and sounds.

S_, I_, F_ = bdb.STRING_T, bdb.INT_T, bdb.FLOAT_T
RACE_VIEW_SCHEMA = {
    'Chargements': {'fkszIDNom': I_},
    'Ecurie': dict([('fkIDCouleurFond%d' % c, I_) for c in (1, 2, 3)] +
                   [('fkIDCouleurDessin%d' % c, I_) for c in (1, 2, 3)] +
                   [('fkIDDessin%d' % c, I_) for c in (1, 2, 3)]),
    'DefaultColors': {'Hue': F_, 'Sat': I_, 'Lum': I_},
    'TGA_Cheval': {'Nom': S_},
    'TGA_Robe': {'fkIDTGA_Robe': I_, 'fkIDTGA_Tache': I_},
    'TGA_Jockey': {'Nom': S_},
    'TGA_Jockey_Casaque': {'Nom': S_},
    'TGA_Jockey_Manche': {'Nom': S_},
    'TGA_Jockey_Toque': {'Nom': S_},
    'TGA_Sulky': {'Nom': S_},
    'STA_behaviors': {'name': S_},
    'directory': {'szDirectory': S_},
    'MSH': {'szMSH': S_, 'fkIDdirectory': I_},
    'STA_actors': {'actor_sz_enum': S_, 'fkIDbehavior': I_, 'fkIDMSH': I_, 'fkIDsoundgroup': I_},
    'STA_soundgroups': {'soundgroup_sz_description': S_, 'soundgroup_f_minradiusfactor': F_,
                        'soundgroup_f_maxradiusfactor': F_},
    'STA_soundcategories': {'soundcategory_sz_description': S_, 'soundcategory_i_silence': I_,
                            'fkIDsoundgroup': I_},
    'STA_sounds': {'sound_sz_filename': S_, 'sound_sz_description': S_, 'sound_i_priority': I_,
                   'fkIDsoundcategory': I_},
}
# Key column names of the actor and sound tables.
KEY_NAMES.update({'STA_behaviors': 'IDbehavior', 'directory': 'IDdirectory', 'MSH': 'IDmsh',
                  'STA_actors': 'IDactor', 'STA_soundgroups': 'IDsoundgroup',
                  'STA_soundcategories': 'IDsoundcategory', 'STA_sounds': 'IDsound'})

# Silk colours (DefaultColors rows) and patterns of each stable.
RACE_VIEW_STABLES = {
    1: dict(fkIDCouleurFond1=1, fkIDCouleurFond2=1, fkIDCouleurFond3=1, fkIDCouleurDessin1=7,
            fkIDCouleurDessin2=7, fkIDCouleurDessin3=7, fkIDDessin1=1, fkIDDessin2=1, fkIDDessin3=1),
    2: dict(fkIDCouleurFond1=3, fkIDCouleurFond2=3, fkIDCouleurFond3=6, fkIDCouleurDessin1=6,
            fkIDCouleurDessin2=6, fkIDCouleurDessin3=3, fkIDDessin1=2, fkIDDessin2=2, fkIDDessin3=2),
    3: dict(fkIDCouleurFond1=4, fkIDCouleurFond2=7, fkIDCouleurFond3=4, fkIDCouleurDessin1=5,
            fkIDCouleurDessin2=4, fkIDCouleurDessin3=5, fkIDDessin1=3, fkIDDessin2=3, fkIDDessin3=1),
    4: dict(fkIDCouleurFond1=2, fkIDCouleurFond2=2, fkIDCouleurFond3=2, fkIDCouleurDessin1=7,
            fkIDCouleurDessin2=7, fkIDCouleurDessin3=7, fkIDDessin1=4, fkIDDessin2=1, fkIDDessin3=2),
}

HORSE = 'Textures/horse/'
JOCKEY = 'Textures/jockey/'
RACE_VIEW_DATA = {
    # The loading steps' texts (Local_Strings of the local settings).
    'Chargements': rows(*[(k, dict(fkszIDNom=2000 + k)) for k in range(1, 6)]),
    # Hue in degrees, saturation and lightness in hundredths: the eighteen
    # colours a new game draws its stables' silks from.
    'DefaultColors': rows(*[(k + 1, dict(Hue=h, Sat=s, Lum=l)) for k, (h, s, l) in enumerate([
        (0.0, 85, 45), (220.0, 80, 40), (120.0, 70, 35), (50.0, 90, 50), (280.0, 60, 40), (30.0, 90, 50),
        (0.0, 0, 95), (0.0, 0, 12), (180.0, 70, 40), (330.0, 75, 55), (200.0, 85, 60), (90.0, 60, 45),
        (15.0, 80, 30), (250.0, 50, 25), (60.0, 70, 70), (160.0, 60, 30), (300.0, 50, 70), (0.0, 0, 55)])]),
    # Coats 1-4, markings 5-7, harness 9 (saddle), 13 and 14 (trot), extras 10-12.
    'TGA_Cheval': rows(
        (1, dict(Nom=HORSE + 'robe_bai.tga')), (2, dict(Nom=HORSE + 'robe_alezan.tga')),
        (3, dict(Nom=HORSE + 'robe_noir.tga')), (4, dict(Nom=HORSE + 'robe_gris.tga')),
        (5, dict(Nom=HORSE + 'tache_liste.tga')), (6, dict(Nom=HORSE + 'tache_balzanes.tga')),
        (7, dict(Nom=HORSE + 'tache_liste_balzanes.tga')),
        (9, dict(Nom=HORSE + 'harnais_selle.tga')), (10, dict(Nom=HORSE + 'bonnet.tga')),
        (11, dict(Nom=HORSE + 'bandes.tga')), (12, dict(Nom=HORSE + 'tapis.tga')),
        (13, dict(Nom=HORSE + 'harnais_trot.tga')), (14, dict(Nom=HORSE + 'harnais_trot_bride.tga')),
    ),
    # "Chevaux.Robe" r: coat picture and markings. The horse generator draws
    # r = colour + 4 x markings + 1 (colour and markings 0 to 3), so rows 1 to
    # 16: bay, chestnut, black and grey, each with a blaze, socks, no
    # markings, or both.
    'TGA_Robe': rows(*[(r, dict(fkIDTGA_Robe=(r - 1) % 4 + 1, fkIDTGA_Tache=(5, 6, 0, 7)[(r - 1) // 4]))
                       for r in range(1, 17)]),
    'TGA_Jockey': rows(
        (1, dict(Nom=JOCKEY + 'jockey_base.tga')), (3, dict(Nom=JOCKEY + 'jockey_manches.tga')),
        (4, dict(Nom=JOCKEY + 'jockey_toque.tga')), (5, dict(Nom=JOCKEY + 'jockey_commun.tga')),
    ),
    # As many patterns of each part as a new game draws from.
    'TGA_Jockey_Casaque': rows(*[(k, dict(Nom=JOCKEY + 'casaque%d.tga' % k)) for k in range(1, 9)]),
    'TGA_Jockey_Manche': rows(*[(k, dict(Nom=JOCKEY + 'manche%d.tga' % k)) for k in range(1, 6)]),
    'TGA_Jockey_Toque': rows(*[(k, dict(Nom=JOCKEY + 'toque%d.tga' % k)) for k in range(1, 5)]),
    'TGA_Sulky': rows((1, dict(Nom='Textures/sulky/sulky.tga'))),
    # The race scene's actors: flags that turn to the wind (behaviour 2)
    # and the crowd in the stand.
    'STA_behaviors': rows((1, dict(name='statique')), (2, dict(name='vent'))),
    'directory': rows((1, dict(szDirectory='msh/hippo/blocks'))),
    'MSH': rows((1, dict(szMSH='flag_fault.msh', fkIDdirectory=1))),
    'STA_actors': rows(
        (1, dict(actor_sz_enum='drapeau', fkIDbehavior=2, fkIDMSH=1, fkIDsoundgroup=6)),
        (2, dict(actor_sz_enum='foule', fkIDbehavior=1, fkIDMSH=0, fkIDsoundgroup=5)),
    ),
    'STA_soundgroups': rows(
        (1, dict(soundgroup_sz_description='SND_HORSE', soundgroup_f_minradiusfactor=1.0,
                 soundgroup_f_maxradiusfactor=10.0)),
        (2, dict(soundgroup_sz_description='SND_HORSE_AMBIANCE', soundgroup_f_minradiusfactor=1.0,
                 soundgroup_f_maxradiusfactor=10.0)),
        (3, dict(soundgroup_sz_description='SND_START', soundgroup_f_minradiusfactor=1.0,
                 soundgroup_f_maxradiusfactor=10.0)),
        (4, dict(soundgroup_sz_description='SND_RAIN', soundgroup_f_minradiusfactor=1.0,
                 soundgroup_f_maxradiusfactor=10.0)),
        (5, dict(soundgroup_sz_description='SND_CROWD', soundgroup_f_minradiusfactor=2.0,
                 soundgroup_f_maxradiusfactor=12.0)),
        (6, dict(soundgroup_sz_description='SND_WIND', soundgroup_f_minradiusfactor=2.0,
                 soundgroup_f_maxradiusfactor=20.0)),
    ),
    # Silence in seconds; 0 loops.
    'STA_soundcategories': rows(
        (1, dict(soundcategory_sz_description='cheval galop', soundcategory_i_silence=1, fkIDsoundgroup=1)),
        (2, dict(soundcategory_sz_description='cheval trot', soundcategory_i_silence=1, fkIDsoundgroup=1)),
        (3, dict(soundcategory_sz_description='pas lent', soundcategory_i_silence=3, fkIDsoundgroup=1)),
        (4, dict(soundcategory_sz_description='cheval fond galop', soundcategory_i_silence=0,
                 fkIDsoundgroup=2)),
        (5, dict(soundcategory_sz_description='cheval fond trot', soundcategory_i_silence=0,
                 fkIDsoundgroup=2)),
        (6, dict(soundcategory_sz_description='depart', soundcategory_i_silence=5, fkIDsoundgroup=3)),
        (7, dict(soundcategory_sz_description='foule depart', soundcategory_i_silence=0, fkIDsoundgroup=3)),
        (8, dict(soundcategory_sz_description='pluie', soundcategory_i_silence=0, fkIDsoundgroup=4)),
        (9, dict(soundcategory_sz_description='foule', soundcategory_i_silence=0, fkIDsoundgroup=5)),
        (10, dict(soundcategory_sz_description='vent', soundcategory_i_silence=0, fkIDsoundgroup=6)),
    ),
    'STA_sounds': rows(*[
        (k, dict(sound_sz_filename='Sounds/hippo/' + f, sound_sz_description=f, sound_i_priority=p,
                 fkIDsoundcategory=c))
        for k, (f, p, c) in enumerate([
            ('galop1.wav', 2, 1), ('galop2.wav', 1, 1), ('trot1.wav', 1, 2), ('pas1.wav', 1, 3),
            ('fond_galop.wav', 1, 4), ('fond_trot.wav', 1, 5), ('depart.wav', 1, 6),
            ('depart_foule.wav', 1, 7), ('pluie.wav', 1, 8), ('foule.wav', 1, 9), ('vent.wav', 1, 10)],
            start=1)]),
}


def add_race_view(schema, data, sample=True):
    """The race view's tables and rows added to data; with sample, the sample
    game's stables take their silks and its horses their coats."""
    for table, columns in RACE_VIEW_SCHEMA.items():
        schema.setdefault(table, {}).update(columns)
    merged = dict(data)
    merged.update(RACE_VIEW_DATA)
    if not sample:
        return merged
    stables = []
    for key, cells in data['Ecurie']:
        stables.append((key, dict(cells, **RACE_VIEW_STABLES.get(key, {}))))
    merged['Ecurie'] = stables
    # The horses wear the sixteen coats in turn.
    merged['Chevaux'] = [(key, dict(cells, Robe=cells.get('Robe', (key - 1) % 16 + 1)))
                         for key, cells in data['Chevaux']]
    return merged


DEFAULTS = {bdb.INT_T: 0, bdb.FLOAT_T: 0.0, bdb.STRING_T: '', bdb.ILIST_T: [], bdb.FLIST_T: []}


def build_tables(schema, data=DATA):
    unknown = set(data) - set(schema)
    if unknown:
        raise SystemExit('rows for tables outside the schema: %s' % ', '.join(sorted(unknown)))
    tables = []
    for tid, name in enumerate(sorted(schema), start=1):
        key_name = KEY_NAMES.get(name, name + '_ID')
        columns = [(key_name, 0, bdb.INT_T)]
        for cname, ctype in schema[name].items():
            if cname != key_name:
                columns.append((cname, len(columns), ctype))
        table_rows = []
        for key, cells in data.get(name, []):
            extra = set(cells) - {c[0] for c in columns}
            if extra:
                raise SystemExit('%s has no column %s' % (name, ', '.join(sorted(extra))))
            row = [key]
            for cname, _, ctype in columns[1:]:
                value = cells.get(cname, DEFAULTS[ctype])
                if ctype == bdb.FLOAT_T:
                    value = float(value)
                row.append(value)
            table_rows.append(tuple(row))
        tables.append((name, tid, len(columns) - 1, columns, table_rows))
    return len(tables), tables


def main(argv):
    schema = read_schema()
    add_race_world_columns(schema)
    data = add_race_view(schema, DATA)
    return bdb_recipe.write(argv, os.path.join(ROOT, 'data', 'game', 'Game.bdb'), *build_tables(schema, data),
                            compress='--compress' in argv, count_columns=True)


if __name__ == '__main__':
    sys.exit(main(sys.argv))
