<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>tavrel::frmOptions</name>
    <message>
        <source>Tavrel Options</source>
        <translation>Options de Tavrel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>General options</source>
        <translation>Options générales</translation>
    </message>
    <message>
        <source>JPEG Quality</source>
        <translation>Qualité JPEG</translation>
    </message>
    <message>
        <source>Length of the key of encoding</source>
        <translation>Longueur de la clé de codage</translation>
    </message>
    <message>
        <source>1000 (disadvised)</source>
        <translation>1000 (déconseillé)</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation>Mosaïque</translation>
    </message>
    <message>
        <source>Activate.</source>
        <translation>Activer.</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message>
        <source>Reinforced (disadvised)</source>
        <translation>Renforcée (déconseillé)</translation>
    </message>
    <message>
        <source>Saving the options failed: %1</source>
        <translation>L’enregistrement des options a échoué : %1</translation>
    </message>
    <message>
        <source>The JPEG quality &quot;%1&quot; was not accepted: give a number above 10 and at most 100. The quality stays %2.</source>
        <translation>La qualité JPEG « %1 » n’a pas été acceptée : donnez un nombre supérieur à 10 et au plus égal à 100. La qualité reste %2.</translation>
    </message>
    <message>
        <source>Remove private metadata</source>
        <translation>Retirer les métadonnées privées</translation>
    </message>
    <message>
        <source>Pictures stored whole are published without their location, camera serial number, comments and other EXIF, XMP and IPTC data; orientation and colour profile stay.</source>
        <translation>Les images rangées entières sont publiées sans leur position, le numéro de série de l’appareil, les commentaires et les autres données EXIF, XMP et IPTC ; l’orientation et le profil de couleur restent.</translation>
    </message>
    <message>
        <source>Responsive pictures</source>
        <translation>Images adaptables</translation>
    </message>
    <message>
        <source>Pictures locked from now on scale with the page like an ordinary picture (keeping its width, height and style, and a srcset&apos;s choice once shown in place by tavrel-cli embed); otherwise they are rebuilt as a table of tiles at their natural size.</source>
        <translation>Les images verrouillées désormais suivent la page comme une image ordinaire (avec sa largeur, sa hauteur et son style, et le choix d’un srcset une fois mises en place par tavrel-cli embed) ; sinon elles sont recomposées en tableau de tuiles à leur taille naturelle.</translation>
    </message>
</context>
<context>
    <name>tavrel::ui::EmbedPages</name>
    <message>
        <source>Embed in pages</source>
        <translation>Mettre en place dans les pages</translation>
    </message>
    <message>
        <source>Show the locked pictures in place in the pages</source>
        <translation>Montrer les images verrouillées à leur place dans les pages</translation>
    </message>
    <message>
        <source>Give the pages back as they were</source>
        <translation>Rendre les pages telles qu’elles étaient</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Appliquer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Nothing to change.</source>
        <translation>Rien à changer.</translation>
    </message>
    <message>
        <source>Embed</source>
        <translation>Mettre en place</translation>
    </message>
    <message>
        <source>Undo embedding</source>
        <translation>Annuler la mise en place</translation>
    </message>
    <message>
        <source>Undone: %1</source>
        <translation>Rendue : %1</translation>
    </message>
    <message>
        <source>Embedded: %1</source>
        <translation>Mise en place : %1</translation>
    </message>
    <message numerus="yes">
        <source>Apply gives back %n page(s) as they were:</source>
        <translation>
            <numerusform>Appliquer rend %n page telle qu’elle était :</numerusform>
            <numerusform>Appliquer rend %n pages telles qu’elles étaient :</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Apply changes %n page(s) as shown; what it cannot change is listed after the changes:</source>
        <translation>
            <numerusform>Appliquer change %n page comme montré ; ce qui ne peut être changé suit les changements :</numerusform>
            <numerusform>Appliquer change %n pages comme montré ; ce qui ne peut être changé suit les changements :</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>tavrel::ui::SiteCheck</name>
    <message>
        <source>Check site</source>
        <translation>Vérifier le site</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Repair</source>
        <translation>Réparer</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Repaired: %1</source>
        <translation>Réparé : %1</translation>
    </message>
    <message>
        <source>Nothing found: every locked picture&apos;s files are whole and no page links a locked picture.</source>
        <translation>Rien à signaler : les fichiers de chaque image verrouillée sont complets et aucune page ne pointe vers une image verrouillée.</translation>
    </message>
    <message>
        <source>%1
Findings: %2. Repair can mend: %3.</source>
        <translation>%1
Constats : %2. Réparables : %3.</translation>
    </message>
    <message>
        <source>%1
Checking…</source>
        <translation>%1
Vérification en cours…</translation>
    </message>
</context>
<context>
    <name>tavrel::ui::frmMain</name>
    <message>
        <source>Options</source>
        <comment>toolbar</comment>
        <translation>Propriétés</translation>
    </message>
    <message>
        <source>Lock</source>
        <comment>toolbar</comment>
        <translation>Verrouiller</translation>
    </message>
    <message>
        <source>Unlock</source>
        <comment>toolbar</comment>
        <translation>Déverrouiller</translation>
    </message>
    <message>
        <source>Help</source>
        <comment>toolbar</comment>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Tavrelguard. Version %1</source>
        <translation>Tavrelguard. Version %1</translation>
    </message>
    <message>
        <source>File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>&amp;Outils</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Verrouiller</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Déverrouiller</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Tout cocher</translation>
    </message>
    <message>
        <source>Select none</source>
        <translation>Tout décocher</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Actualiser</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Tavrel Tavrelguard</source>
        <translation>Tavrel Tavrelguard</translation>
    </message>
    <message>
        <source>État</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Navigator</source>
        <translation>Navigateur</translation>
    </message>
    <message>
        <source>Viewer</source>
        <translation>Visionneuse</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Reading the options failed: %1</source>
        <translation>La lecture des options a échoué : %1</translation>
    </message>
    <message numerus="yes">
        <source>1 picture, %n locked</source>
        <translation>
            <numerusform>1 image, %n verrouillée</numerusform>
            <numerusform>1 image, %n verrouillées</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 pictures, %n locked</source>
        <translation>
            <numerusform>%1 images, %n verrouillée</numerusform>
            <numerusform>%1 images, %n verrouillées</numerusform>
        </translation>
    </message>
    <message>
        <source>Locking %1</source>
        <translation>Verrouillage de %1</translation>
    </message>
    <message>
        <source>Unlocking %1</source>
        <translation>Déverrouillage de %1</translation>
    </message>
    <message>
        <source>Stopped: %1 of %2 pictures locked</source>
        <translation>Arrêté : %1 image(s) sur %2 verrouillée(s)</translation>
    </message>
    <message>
        <source>Stopped: %1 of %2 pictures unlocked</source>
        <translation>Arrêté : %1 image(s) sur %2 déverrouillée(s)</translation>
    </message>
    <message>
        <source>Check site</source>
        <translation>Vérifier le site</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Barre d’outils</translation>
    </message>
    <message>
        <source>Status bar</source>
        <translation>Barre d’état</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Lecteur</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Folder list</source>
        <translation>Liste des dossiers</translation>
    </message>
    <message>
        <source>Picture list</source>
        <translation>Liste des images</translation>
    </message>
    <message>
        <source>Embed in pages…</source>
        <translation>Mettre en place dans les pages…</translation>
    </message>
    <message>
        <source>Pictures are still being locked or unlocked. Stop after the picture in hand and close the window?</source>
        <translation>Des images sont encore en cours de verrouillage ou de déverrouillage. Arrêter après l’image en cours et fermer la fenêtre ?</translation>
    </message>
    <message>
        <source>Stop and close</source>
        <translation>Arrêter et fermer</translation>
    </message>
    <message>
        <source>Keep working</source>
        <translation>Continuer</translation>
    </message>
</context>
</TS>
